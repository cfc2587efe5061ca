#pragma once
// The window's pictures, drawn by the program. Each call draws a new picture
// of the logical size the window shows it at, at `ratio` device pixels per
// logical pixel (the image carries the ratio); the window asks for each
// when it is first shown. Pictures stretched over their control take its
// `size`; the others have their own size. Images, not pixmaps, so that they
// can be drawn on any thread.

#include <QImage>
#include <QRect>
#include <QString>

namespace ps::app::artwork {

inline constexpr QSize kBannerSize{760, 251};
inline constexpr QSize kFooterSize{760, 36};
inline constexpr QSize kPageBackgroundSize{760, 370};
inline constexpr QSize kIndicatorSize{512, 512};
inline constexpr QSize kDialogBackgroundSize{442, 196};
inline constexpr QSize kCommandPictureSize{255, 114};
inline constexpr QSize kSideBarPictureSize{85, 50};
inline constexpr QSize kSceneTileSize{64, 64};

// Where the support link sits on the FamilyA page, in page pixels (the
// picture is stretched over the page); the click area img8 lies over it.
inline constexpr QRect kSupportLinkArea{448, 0, 161, 41};

// Header banner with the title "Program Software". `logArea` is where the
// message log lies over the banner (banner pixels); it gets a framed well.
QImage headerBanner(const QRect& logArea, qreal ratio);
QImage footerBanner(qreal ratio);
// Background of the FamilyA editor page, with the support link area,
// stretched over `size`.
QImage familyAPageBackground(QSize size, qreal ratio);
// The FamilyB page background (760 x 370, unscaled): the part of it that
// `size` shows.
QImage familyBPageBackground(QSize size, qreal ratio);
// Round indicator lamps: lit green, and a dark red-grey one.
QImage connectedIndicator(QSize size, qreal ratio);
QImage notConnectedIndicator(QSize size, qreal ratio);
// The confirmation dialog: dark grey panel with a thin blue frame.
QImage dialogBackground(QSize size, qreal ratio);
// A command picture for the hidden image buttons, carrying `text`.
QImage commandPicture(const QString& text, QSize size, qreal ratio);
// The small pictures of the hidden side bar images.
QImage sideBarPicture(qreal ratio);
// The tile of the demonstration page's background strip.
QImage sceneTile(qreal ratio);

}  // namespace ps::app::artwork
