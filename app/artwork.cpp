/*
 * Draws each of the window's pictures with QPainter onto a new QImage from canvas(), at the
 * logical size asked and `ratio` device pixels per logical pixel. Most public functions scale the
 * painter to a fixed design size, so every coordinate below is in design pixels whatever size the
 * control has. The pictures are layered from the shared helpers: gradient fills, hatching, panels
 * and the accent colour. The two page backgrounds share pageBase, card and sideBarWell, and the
 * two lamps share lamp with different colours. Only images and painters are used, no widget or
 * pixmap.
 */
#include "app/artwork.h"

#include <QFont>
#include <QtMath>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "app/pixel_font.h"

namespace ps::app::artwork {
namespace {

// The accent colour shared by the panel marks, the servo's label stripe, the title bars, the
// footer line, the support tab and the warning sign; withAlpha gives its translucent forms.
constexpr QRgb kAccent = 0xFFF69E2D;

// An image of logical `size` at `ratio` pixels per logical pixel; painters
// on it work in logical pixels. The formats a pixmap of the raster engine
// has, so that showing it is a plain copy.
QImage canvas(QSize size, qreal ratio, bool transparent) {
    // Rounded up, so a fractional ratio never cuts off the last row or column: a 761 x 353 page at
    // ratio 1.25 gives 951.25 x 441.25, so 952 x 442 device pixels.
    QImage image(qCeil(size.width() * ratio), qCeil(size.height() * ratio),
                 transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Only transparent canvases are cleared, so an opaque picture must cover its whole area with
    // its first fill, as each opaque caller below does.
    if (transparent) image.fill(Qt::transparent);
    return image;
}

// Scales the painter from a design of `design` size to `size`.
void scaleTo(QPainter& painter, QSize size, QSizeF design) {
    // Each axis has its own factor, so the aspect may change: a 761 x 353 design drawn at 1522 x
    // 353 scales x by 2 and y by 1.
    painter.scale(size.width() / design.width(), size.height() / design.height());
}

QColor withAlpha(QRgb rgb, int alpha) {
    QColor color(rgb);
    color.setAlpha(alpha);
    return color;
}

void fillVertical(QPainter& painter, const QRectF& area, QRgb top, QRgb bottom) {
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0.0, QColor(top));
    gradient.setColorAt(1.0, QColor(bottom));
    painter.fillRect(area, gradient);
}

// Fine diagonal hatching over `area`, barely visible: texture, not pattern.
void hatch(QPainter& painter, const QRectF& area, int alpha, int spacing) {
    painter.save();
    painter.setClipRect(area);
    painter.setPen(QPen(QColor(255, 255, 255, alpha), 1.0));
    // Lines rise at 45 degrees, each moving right by the area's height. Starting one height left
    // of the area lets the first lines enter at the bottom left corner, and the clip trims the
    // ends. For the banner's 110 high area at x 420, the first line starts at x 310.
    for (double x = area.left() - area.height(); x < area.right(); x += spacing) {
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x + area.height(), area.top()));
    }
    painter.restore();
}

// A group panel: a faint lighter rounded area with a hairline border.
void card(QPainter& painter, const QRectF& area) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 26), 1.0));
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0.0, QColor(255, 255, 255, 16));
    gradient.setColorAt(1.0, QColor(255, 255, 255, 6));
    painter.setBrush(gradient);
    // Inset by half a pixel so the 1 pixel outline falls on whole pixels instead of blurring
    // across two.
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // A short accent at the top left of every panel.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(kAccent, 200));
    // Starts one pixel above the panel, so the 28 x 3 mark overhangs the panel's top edge.
    painter.drawRoundedRect(QRectF(area.left() + 10, area.top() - 1, 28, 3), 1.5, 1.5);
    painter.restore();
}

void pageBase(QPainter& painter, const QRectF& area) {
    fillVertical(painter, area, 0xFF2B2D31, 0xFF17181B);
    // A faint white glow near the top left that fades to nothing 420 pixels out.
    QRadialGradient glow(QPointF(area.left() + 150, area.top() + 40), 420);
    glow.setColorAt(0.0, QColor(255, 255, 255, 14));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillRect(area, glow);
    hatch(painter, area, 5, 7);
    // A hairline at the top separates the page from the header above it.
    painter.fillRect(QRectF(area.left(), area.top(), area.width(), 1), QColor(0, 0, 0, 160));
    // A faint light line right under the dark one finishes the edge.
    painter.fillRect(QRectF(area.left(), area.top() + 1, area.width(), 1), QColor(255, 255, 255, 18));
}

// The panel behind the command side bar (page pixels of both editor pages).
void sideBarWell(QPainter& painter) {
    // Fixed page pixels for both pages: design pixels scaled with the rest on the FamilyA page,
    // unscaled on the FamilyB page.
    const QRectF area(622, 22, 112, 318);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.0));
    painter.setBrush(QColor(0, 0, 0, 70));
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.restore();
}

// Works in the 512 x 512 design around 256,256: a bezel ring of radius 240, a dark gap down to
// 204, a body of radius 190 shaded from highlight through body to rim, an edge glow only when
// glowAlpha is above zero, and a reflection near the top.
void lamp(QPainter& painter, QRgb highlight, QRgb body, QRgb rim, int glowAlpha) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(256, 256);
    // Bezel.
    QLinearGradient bezel(QPointF(0, 16), QPointF(0, 496));
    bezel.setColorAt(0.0, QColor(0x6A, 0x6D, 0x73));
    bezel.setColorAt(1.0, QColor(0x18, 0x19, 0x1B));
    painter.setPen(QPen(QColor(0x0C, 0x0C, 0x0D), 8));
    painter.setBrush(bezel);
    painter.drawEllipse(centre, 240, 240);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x101112));
    painter.drawEllipse(centre, 204, 204);
    // Lamp body.
    QRadialGradient body_(QPointF(236, 220), 210);
    body_.setColorAt(0.0, QColor(highlight));
    body_.setColorAt(0.55, QColor(body));
    body_.setColorAt(1.0, QColor(rim));
    painter.setBrush(body_);
    painter.drawEllipse(centre, 190, 190);
    if (glowAlpha > 0) {
        QRadialGradient glow(centre, 190);
        // Clear out to 60 % of the radius, then rising to glowAlpha at the rim, so only the outer
        // ring glows.
        glow.setColorAt(0.6, QColor(255, 255, 255, 0));
        glow.setColorAt(1.0, QColor(255, 255, 255, glowAlpha));
        painter.setBrush(glow);
        painter.drawEllipse(centre, 190, 190);
    }
    // Reflection.
    QLinearGradient shine(QPointF(0, 80), QPointF(0, 260));
    shine.setColorAt(0.0, QColor(255, 255, 255, 170));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setBrush(shine);
    painter.drawEllipse(QRectF(136, 82, 240, 150));
}

void servoIllustration(QPainter& painter, const QPointF& origin) {
    // Everything is drawn relative to origin after the translate; the outer save and restore hand
    // the caller's painter back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    // Mounting lugs with their holes.
    painter.setPen(QPen(QColor(0x0E, 0x0F, 0x11), 1.2));
    painter.setBrush(QColor(0x3A, 0x3D, 0x43));
    painter.drawRoundedRect(QRectF(0, 30, 178, 20), 4, 4);
    painter.setBrush(QColor(0x14, 0x15, 0x17));
    for (double x : {8.0, 170.0}) painter.drawEllipse(QPointF(x, 40), 3.5, 3.5);
    // Case.
    QLinearGradient caseGradient(QPointF(0, 14), QPointF(0, 82));
    caseGradient.setColorAt(0.0, QColor(0x55, 0x59, 0x60));
    caseGradient.setColorAt(1.0, QColor(0x25, 0x27, 0x2B));
    painter.setBrush(caseGradient);
    painter.drawRoundedRect(QRectF(18, 14, 142, 68), 7, 7);
    // Label stripe in the accent colour.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(kAccent, 220));
    painter.drawRoundedRect(QRectF(30, 56, 118, 6), 3, 3);
    // Output shaft and horn.
    painter.setPen(QPen(QColor(0x0E, 0x0F, 0x11), 1.2));
    painter.setBrush(QColor(0x2E, 0x30, 0x35));
    painter.drawEllipse(QPointF(56, 14), 17, 17);
    painter.save();
    painter.translate(56, 14);
    // The horn is drawn in a frame centred on the shaft and turned 18 degrees anticlockwise. It is
    // restored before the hub cap is drawn over it.
    painter.rotate(-18);
    QLinearGradient horn(QPointF(0, -6), QPointF(0, 6));
    horn.setColorAt(0.0, QColor(0xF2, 0xF2, 0xF2));
    horn.setColorAt(1.0, QColor(0xB8, 0xB8, 0xB8));
    painter.setBrush(horn);
    // A double arm, wide at the hub and narrow at the tips.
    QPainterPath arm;
    arm.moveTo(-42, -3.5);
    arm.cubicTo(-20, -4.5, -14, -10, 0, -10);
    arm.cubicTo(14, -10, 20, -4.5, 42, -3.5);
    // A half circle of radius 3.5 rounds the right tip from top to bottom; the matching arc at the
    // left closes the other end.
    arm.arcTo(QRectF(38.5, -3.5, 7, 7), 90, -180);
    arm.cubicTo(20, 4.5, 14, 10, 0, 10);
    arm.cubicTo(-14, 10, -20, 4.5, -42, 3.5);
    arm.arcTo(QRectF(-45.5, -3.5, 7, 7), 270, -180);
    arm.closeSubpath();
    painter.drawPath(arm);
    painter.setBrush(QColor(0x30, 0x30, 0x30));
    for (double x : {-36.0, -26.0, 26.0, 36.0}) painter.drawEllipse(QPointF(x, 0), 1.8, 1.8);
    painter.restore();
    painter.setBrush(QColor(0xD0, 0xD0, 0xD0));
    painter.drawEllipse(QPointF(56, 14), 5, 5);
    // Lead.
    painter.setPen(QPen(QColor(0x1B, 0x1B, 0x1B), 5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath lead(QPointF(160, 70));
    lead.cubicTo(QPointF(178, 74), QPointF(176, 92), QPointF(196, 94));
    painter.drawPath(lead);
    painter.restore();
}

}  // namespace

QImage headerBanner(const QRect& logArea, qreal ratio) {
    // Opaque and unscaled: the banner is always kBannerSize, and coordinates are banner pixels.
    QImage image = canvas(kBannerSize, ratio, false);
    QPainter painter(&image);
    const QRectF all(QPointF(0, 0), QSizeF(kBannerSize));
    fillVertical(painter, all, 0xFF30333A, 0xFF131417);
    QRadialGradient glow(QPointF(120, 40), 360);
    glow.setColorAt(0.0, withAlpha(kAccent, 40));
    glow.setColorAt(1.0, withAlpha(kAccent, 0));
    painter.fillRect(all, glow);
    hatch(painter, QRectF(420, 0, 340, 110), 7, 6);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Title.
    painter.setFont(pixelFont(QStringLiteral("Arial"), 40, true));
    // The title is drawn twice: a translucent black copy two pixels down and right as its shadow,
    // then the light text over it.
    painter.setPen(QColor(0, 0, 0, 140));
    painter.drawText(QPointF(38, 64), QStringLiteral("Program Software"));
    painter.setPen(QColor(0xF4, 0xF4, 0xF4));
    painter.drawText(QPointF(36, 62), QStringLiteral("Program Software"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kAccent));
    // A solid accent bar under the start of the title, then a fainter, longer bar after it.
    painter.drawRoundedRect(QRectF(38, 76, 64, 4), 2, 2);
    painter.setBrush(withAlpha(kAccent, 90));
    painter.drawRoundedRect(QRectF(108, 76, 230, 4), 2, 2);

    servoIllustration(painter, QPointF(520, 12));

    // The well the message log lies in.
    if (!logArea.isEmpty()) {
        // The well reaches 3.5 pixels past the log on each side, so its outline lands on whole
        // pixels. A light outline one pixel larger follows.
        const QRectF well = QRectF(logArea).adjusted(-3.5, -3.5, 3.5, 3.5);
        painter.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
        painter.setBrush(QColor(0x2A, 0x2A, 0x2A));
        painter.drawRoundedRect(well, 4, 4);
        painter.setPen(QPen(QColor(255, 255, 255, 30), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(well.adjusted(-1, -1, 1, 1), 5, 5);
    }
    return image;
}

QImage footerBanner(qreal ratio) {
    QImage image = canvas(kFooterSize, ratio, false);
    QPainter painter(&image);
    const QRectF all(QPointF(0, 0), QSizeF(kFooterSize));
    fillVertical(painter, all, 0xFF1E1F23, 0xFF0D0E10);
    hatch(painter, all, 6, 6);
    // Row 0 is black and row 1 a horizontal accent gradient, clear at the left and strongest at 30
    // % of the width.
    painter.fillRect(QRectF(0, 0, all.width(), 1), QColor(0, 0, 0));
    QLinearGradient line(QPointF(0, 0), QPointF(all.width(), 0));
    line.setColorAt(0.0, withAlpha(kAccent, 0));
    line.setColorAt(0.3, withAlpha(kAccent, 160));
    line.setColorAt(1.0, withAlpha(kAccent, 40));
    painter.fillRect(QRectF(0, 1, all.width(), 1), line);
    return image;
}

QImage familyAPageBackground(QSize size, qreal ratio) {
    QImage image = canvas(size, ratio, false);
    QPainter painter(&image);
    // Laid out in the pixels of the 761 x 353 page it is stretched over.
    scaleTo(painter, size, QSizeF(761, 353));
    const QRectF page(0, 0, 761, 353);
    pageBase(painter, page);
    card(painter, QRectF(34, 44, 322, 154));   // track bars and their labels
    card(painter, QRectF(364, 52, 226, 146));  // lost signal choice, servo information
    card(painter, QRectF(34, 202, 556, 106));  // switches and overload levels
    sideBarWell(painter);

    // Support link: a tab hanging from the top edge.
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 6 on the sides and bottom and moved 6 above the top, so the upper rounded corners
    // lie outside the page and the tab seems to hang from the edge.
    const QRectF tab = QRectF(kSupportLinkArea).adjusted(6, -6, -6, -6);
    painter.setPen(QPen(withAlpha(kAccent, 150), 1.0));
    painter.setBrush(withAlpha(kAccent, 36));
    painter.drawRoundedRect(tab, 6, 6);
    painter.setFont(pixelFont(QStringLiteral("Arial"), 13, true));
    painter.setPen(QColor(0xF6, 0xC0, 0x7A));
    // The text box starts 6 pixels lower, so the text centres on the visible part of the tab.
    painter.drawText(tab.adjusted(0, 6, 0, 0), Qt::AlignCenter, QStringLiteral("Support  \u203A"));
    return image;
}

QImage familyBPageBackground(QSize size, qreal ratio) {
    // Drawn unscaled from the top left: only the part the page shows.
    QImage image = canvas(size.boundedTo(kPageBackgroundSize), ratio, false);
    QPainter painter(&image);
    const QRectF all(QPointF(0, 0), QSizeF(kPageBackgroundSize));
    // Painting the full 760 x 370 onto a smaller canvas just drops what lies outside the image.
    pageBase(painter, all);
    card(painter, QRectF(50, 38, 346, 78));    // track bars and their labels
    card(painter, QRectF(50, 124, 346, 140));  // inversion, servo information
    sideBarWell(painter);
    return image;
}

QImage connectedIndicator(QSize size, qreal ratio) {
    // Transparent, so the corners outside the round lamp let the control behind show through.
    QImage image = canvas(size, ratio, true);
    QPainter painter(&image);
    scaleTo(painter, size, QSizeF(kIndicatorSize));
    lamp(painter, 0xFFC8FFB0, 0xFF3CD650, 0xFF0A6A1E, 60);
    return image;
}

QImage notConnectedIndicator(QSize size, qreal ratio) {
    QImage image = canvas(size, ratio, true);
    QPainter painter(&image);
    scaleTo(painter, size, QSizeF(kIndicatorSize));
    // A glowAlpha of 0 leaves out the edge glow entirely.
    lamp(painter, 0xFFB89A9A, 0xFF7A4646, 0xFF2E2020, 0);
    return image;
}

QImage dialogBackground(QSize size, qreal ratio) {
    QImage image = canvas(size, ratio, false);
    QPainter painter(&image);
    scaleTo(painter, size, QSizeF(kDialogBackgroundSize));
    const QRectF all(QPointF(0, 0), QSizeF(kDialogBackgroundSize));
    fillVertical(painter, all, 0xFF3C3E43, 0xFF2A2C30);
    painter.setPen(QPen(QColor(0x2F, 0x7B, 0xE6), 2.0));
    painter.setBrush(Qt::NoBrush);
    // Inset by 1 so the 2 pixel pen lies wholly inside the image.
    painter.drawRect(all.adjusted(1, 1, -1, -1));
    // Warning sign at the top left.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    // A triangle 32 wide and 26 high with its apex at 30,12; the stroke and dot at x 30 inside it
    // make an exclamation mark.
    triangle.moveTo(30, 12);
    triangle.lineTo(46, 38);
    triangle.lineTo(14, 38);
    triangle.closeSubpath();
    painter.setPen(QPen(QColor(0x5A, 0x3A, 0x0E), 1.0));
    painter.setBrush(QColor(kAccent));
    painter.drawPath(triangle);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(30, 21), QPointF(30, 29));
    painter.drawPoint(QPointF(30, 34));
    return image;
}

QImage commandPicture(const QString& text, QSize size, qreal ratio) {
    QImage image = canvas(size, ratio, true);
    QPainter painter(&image);
    scaleTo(painter, size, QSizeF(kCommandPictureSize));
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 4 so the 3 pixel outline and the rounded corners stay on the image.
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(kCommandPictureSize)).adjusted(4, 4, -4, -4);
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0.0, QColor(0x50, 0x50, 0x50));
    gradient.setColorAt(1.0, QColor(0x30, 0x30, 0x30));
    painter.setPen(QPen(QColor(0x22, 0x22, 0x22), 3));
    painter.setBrush(gradient);
    painter.drawRoundedRect(box, 12, 12);
    // 46 design pixels, scaled with everything else to the asked size.
    painter.setFont(pixelFont(QStringLiteral("Arial"), 46, true));
    painter.setPen(QColor(0xE0, 0xE0, 0xE0));
    painter.drawText(box, Qt::AlignCenter, text);
    return image;
}

QImage sideBarPicture(qreal ratio) {
    // Unscaled: always kSideBarPictureSize, with its rounded box inset by one pixel.
    QImage image = canvas(kSideBarPictureSize, ratio, true);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x22, 0x22, 0x22), 1));
    painter.setBrush(QColor(0x40, 0x40, 0x40));
    painter.drawRoundedRect(QRectF(1, 1, 83, 48), 4, 4);
    return image;
}

QImage sceneTile(qreal ratio) {
    QImage image = canvas(kSceneTileSize, ratio, false);
    QPainter painter(&image);
    fillVertical(painter, QRectF(0, 0, kSceneTileSize.width(), kSceneTileSize.height()), 0xFF2C2E33,
                 0xFF202226);
    // Lines only along the top and left edges: tiled side by side, the tiles form a faint grid.
    painter.setPen(QColor(255, 255, 255, 20));
    painter.drawLine(0, 0, kSceneTileSize.width(), 0);
    painter.drawLine(0, 0, 0, kSceneTileSize.height());
    return image;
}

}  // namespace ps::app::artwork
