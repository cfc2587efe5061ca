/*
 * Builds the frameless main window widget by widget at fixed pixel positions and ties it to a
 * DeviceWorker that runs the programmer core. User edits and command clicks are posted to the
 * worker as closures, and the worker's editorChanged and commandRunningChanged signals bring the
 * model's state back for display. The constructor's order matters: widgets are created, collected
 * by object name into per-kind arrays indexed by the params enums, and bound to handlers; only
 * then is the core made and FormCreate run, since it needs the core's editor to fill the controls.
 * showEditor writes controls with their signals blocked, so a model update never returns as a user
 * edit. Closing stops the worker before the closed signal goes out.
 */
#include "app/t_form1.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDial>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "app/accessible_names.h"
#include "app/after_first_frame.h"
#include "app/artwork.h"
#include "app/auto_size.h"
#include "app/corner_button.h"
#include "app/error_display.h"
#include "app/file_dialog_settings.h"
#include "app/hotplug_watcher.h"
#include "app/image_button.h"
#include "app/page_control.h"
#include "app/parent_alignment.h"
#include "app/picture.h"
#include "app/pixel_font.h"
#include "app/rounded_rectangle.h"
#include "app/scene_label.h"
#include "app/scene_track_bar.h"
#include "app/screen_fit.h"
#include "app/spin_edit.h"
#include "app/t_form2.h"
#include "app/timer.h"
#include "app/track_bar.h"
#include "app/window_move.h"
#include "common/open_values.h"

namespace ps::app {
namespace {

// Named colours of the window's original platform, as RGB.
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kTeal(0x00, 0x80, 0x80);
const QColor kWindowFrame(0x64, 0x64, 0x64);
const QColor kButtonHighlight(0xFF, 0xFF, 0xFF);
const QColor kMenu(0xF0, 0xF0, 0xF0);

const QString kArial = QStringLiteral("Arial");

template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    // collect later finds the editor widgets by this object name. Returning the widget lets
    // creation and naming happen in one expression.
    widget->setObjectName(QLatin1String(name));
    return widget;
}

template <typename Widget>
Widget* placed(Widget* widget, const char* name, int left, int top, int width, int height) {
    named(widget, name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    // Only check boxes keep a black Text role; every other widget also uses the given colour for
    // its Text role.
    if (qobject_cast<QCheckBox*>(widget) != nullptr) {
        // A check box draws its mark in the Text colour on its white box:
        // the mark stays dark, and a disabled box's caption is greyed.
        palette.setColor(QPalette::Text, Qt::black);
        // darker(170) divides the colour's value by 1.7, so a white caption (255) turns into a mid
        // grey (150) when disabled.
        palette.setColor(QPalette::Disabled, QPalette::WindowText, color.darker(170));
    } else {
        palette.setColor(QPalette::Text, color);
    }
    widget->setPalette(palette);
}

// A panel's colour is its Window role (children keep their own field
// colours); an edit's is its Base role.
void setBackgroundColor(QWidget* widget, const QColor& color, bool filled,
                        QPalette::ColorRole role = QPalette::Window) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
    // With filled false, the widget's area is not cleared to the colour; the role is still set for
    // whatever paints with it.
    widget->setAutoFillBackground(filled);
}

enum class Shown { Yes, No };

// A transparent label that sizes itself to its caption (a hidden one once
// it shows).
QLabel* autoLabel(QWidget* parent, const char* name, int left, int top, const QString& caption,
                  Shown shown = Shown::Yes) {
    auto* label = named(new QLabel(parent), name);
    label->move(left, top);
    if (shown == Shown::No) label->hide();
    TForm1::setCaption(label, caption);
    return label;
}

void setStyleFont(QWidget* widget, const QFont& font, const QColor& color) {
    widget->setFont(font);
    setTextColor(widget, color);
}

// A font assignment of the original platform carries the colour with it.
void assignFont(const QWidget* from, QWidget* to) {
    // The target takes both the source's font and its text colour. Labels are resized afterwards
    // because the new font changes their text width.
    setStyleFont(to, from->font(), from->palette().color(QPalette::WindowText));
    if (auto* label = qobject_cast<QLabel*>(to)) autoSize(label);
}

TrackBar* trackBar(QWidget* parent, const char* name, int left, int top, int width, int height,
                   int minimum, int maximum, int position) {
    auto* bar = placed(new TrackBar(parent), name, left, top, width, height);
    bar->setRange(minimum, maximum);
    // The range goes in before the position; with QSlider's default 0..99, a start such as 600 set
    // first would be clamped to 99.
    bar->setValue(position);
    return bar;
}

QCheckBox* checkBox(QWidget* parent, const char* name, int left, int top, int width, const QString& caption) {
    // Every check box is 17 pixels high; only its width varies with the caption.
    auto* box = placed(new QCheckBox(caption, parent), name, left, top, width, 17);
    // Hot tracking: the box is outlined in the highlight colour under the mouse.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Highlight, kBlue);
    box->setPalette(palette);
    box->setAttribute(Qt::WA_Hover);
    return box;
}

SpinEdit* spinEdit(QWidget* parent, const char* name, int left, int top, const QString& unit, double minimum,
                   double maximum, double increment, double value) {
    auto* edit = placed(new SpinEdit(unit, parent), name, left, top, 81, 21);
    // setValue keeps the value as given even outside the range, so the order here affects only
    // stepping limits, not the value stored.
    edit->setRange(minimum, maximum);
    edit->setIncrement(increment);
    edit->setValue(value);
    edit->setFont(pixelFont(kArial, 13, true));
    // Every edit starts disabled; showEditor enables those the model marks as enabled.
    edit->setEnabled(false);
    return edit;
}

QGroupBox* groupBox(QWidget* parent, const char* name, int left, int top, int width, int height,
                    const QString& caption) {
    auto* box = placed(new QGroupBox(caption, parent), name, left, top, width, height);
    box->setFont(pixelFont(kArial, 13, true));
    // The margin-top leaves room above the border for the title, which sits in that margin 6
    // pixels from the left edge.
    box->setStyleSheet(QStringLiteral(
        "QGroupBox { background: transparent; border: 1px solid #FFFFFF; border-radius: 2px;"
        "  margin-top: 7px; color: #FFFFFF; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px;"
        "  padding: 0px; color: #FFFFFF; }"));
    return box;
}

CornerButton* cornerButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                           const QString& text, int fontSize) {
    auto* button = placed(new CornerButton(parent), name, left, top, width, height);
    button->setText(text);
    button->setFont(pixelFont(kArial, fontSize, true));
    return button;
}

ImageButton* hiddenImageButton(QWidget* parent, const char* name, int left, int top, const QString& text) {
    auto* button = placed(new ImageButton(parent), name, left, top, 85, 50);
    // The lambda receives the size and pixel ratio to draw at and captures the caption by value
    // for the command picture.
    button->setPicture([text](QSize size, qreal ratio) { return artwork::commandPicture(text, size, ratio); });
    button->hide();
    return button;
}

QPushButton* hiddenButton(QWidget* parent, const char* name, int left, int top, const QString& caption) {
    auto* button = placed(new QPushButton(caption, parent), name, left, top, 75, 25);
    button->hide();
    return button;
}

// Keyboard focus order among siblings, first to last.
void chainTabOrder(std::initializer_list<QWidget*> widgets) {
    // Each widget is chained after the one before it. A list of one widget chains nothing.
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// A number with a fraction in the user's notation: the label texts carry
// '.', which becomes the locale's decimal separator.
QString withLocaleSeparator(const std::string& text) {
    QString result = QString::fromStdString(text);
    // For example, "1.5" becomes "1,5" in a locale whose decimal separator is a comma.
    result.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return result;
}

template <typename Sender, typename Signal>
void bind(TForm1* form, Sender* sender, Signal signal, void (TForm1::*handler)()) {
    // Signal arguments are dropped and the handler runs through guarded. The lambda has form as
    // its context, so the connection ends when the form is destroyed.
    QObject::connect(sender, signal, form, [form, handler] { guarded([&] { (form->*handler)(); }); });
}

// The editor model takes one character; a separator that is not one ASCII
// character (a few scripts have their own) falls back to the point.
char decimalSeparatorOf(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    // A locale with "," yields ','; a separator of more than one character or outside ASCII (code
    // 0x80 or above) yields '.'.
    return point.size() == 1 && point.at(0).unicode() < 0x80 ? point.at(0).toLatin1() : '.';
}

template <typename Widget, std::size_t count, typename Component>
void collect(const QWidget* form, std::array<Widget*, count>& widgets) {
    for (std::size_t index = 0; index < count; ++index) {
        // The enum's order fixes the array's: slot i holds the widget whose object name
        // componentName gives for component i.
        const char* const name = params::componentName(static_cast<Component>(index));
        widgets[index] = form->findChild<Widget*>(QLatin1String(name));
        if (widgets[index] == nullptr) {
            // A component that was not created under its expected name stops construction with an
            // exception instead of leaving a null slot.
            throw std::logic_error(std::string("the editor component ") + name + " is missing");
        }
    }
}

}  // namespace

TForm1::TForm1(std::unique_ptr<DeviceBackend> backend, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), backend_(std::move(backend)) {
    // A null backend is refused at once; every later step, from createCore to the hotplug check,
    // dereferences it.
    if (backend_ == nullptr) throw std::invalid_argument("the main window needs a device backend");
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Program Software"));
    // The window cannot be resized; every child position below assumes this fixed size.
    setFixedSize(kWidth, kHeight);
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    setBackgroundColor(this, kWindowFrame, true);
    // This first position does not last: FormCreate moves the window again and then calls
    // keepOnScreen.
    move(908, 159);

    // These hooks are std::function members. Each caller checks them for emptiness before calling,
    // so one may be replaced or left empty.
    startWindowMove = [this] { moveWithPointer(*this); };
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    confirmCloseDuringUpdate = [this] {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                        QString::fromLatin1(kCloseDuringUpdateQuestion), QMessageBox::Yes | QMessageBox::No, this);
        box.setObjectName(QStringLiteral("closeDuringUpdate"));
        // No is both the default and the Escape answer, so Enter or Escape keeps the window open
        // while an update runs.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };

    cxpgcntrl2 = placed(new PageControl(this), "cxpgcntrl2", -8, 0, 760, 673);
    cxtbsht5 = cxpgcntrl2->addPage(QStringLiteral("cxtbsht5"), QStringLiteral("cxtbsht5"));
    cxtbsht6 = cxpgcntrl2->addPage(QStringLiteral("cxtbsht6"), QStringLiteral("cxtbsht6"));
    // The second page stays in the control but offers no tab.
    cxpgcntrl2->setTabVisible(cxtbsht6, false);

    createMainPage();
    // The pictures of the first frame are drawn on another thread while the
    // rest of the window is built, at the sizes they will show at: the
    // banners and the lamp now, the page background once the page has its
    // size (the creation handler hides the tabs).
    cxpgcntrl2->layOutPages();
    for (Picture* picture : {img1, img2, imgNoConn}) picture->drawAhead();
    createDemonstrationPage();
    createNonVisualComponents();
    setTabOrders();
    // The main page and the family A editor page are the ones visible at start.
    cxpgcntrl2->setActivePage(cxtbsht5);
    cxpgcntrl1->setActivePage(cxtbsht1);
    // Needs every editor widget already created and named. It must come before bindEvents and
    // createCore, whose handlers index these arrays.
    collectEditorWidgets();
    bindEvents();
    nameControls(*this);
    // Comes last among the set-up steps, because the FrontEnd it builds takes the log, tmr1 and
    // this window, which must already exist.
    createCore();

    // Runs after createCore because its showEditor call reads the worker's editor; without a
    // worker the controls would keep their design values.
    FormCreate();
    // Laid out again because FormCreate hid both tab rows, which changes the pages' sizes. Only
    // then is img4's background drawn ahead.
    cxpgcntrl2->layOutPages();
    cxpgcntrl1->layOutPages();
    img4->drawAhead();

    // Devices already attached arrive once the window shows (the adapter's
    // set-up does not hold up the first frame).
    QTimer::singleShot(0, this, [this] {
        afterFirstFrame(this, [this] { guarded([this] { refreshDevices(); }); });
    });
    // Only backends that ask for it get a watcher; it calls refreshDevices whenever it fires.
    if (backend_->needsHotplugWatch()) {
        hotplug_ = std::make_unique<HotplugWatcher>([this] { refreshDevices(); });
    }
}

TForm1::~TForm1() {
    guarded([this] { FormDestroy(); });
}

void TForm1::collectEditorWidgets() {
    collect<TrackBar, params::kTrackBarCount, params::TrackBar>(this, trackBars_);
    collect<QCheckBox, params::kCheckBoxCount, params::CheckBox>(this, checkBoxes_);
    collect<SpinEdit, params::kSpinEditCount, params::SpinEdit>(this, spinEdits_);
    collect<QLabel, params::kValueLabelCount, params::ValueLabel>(this, valueLabels_);
}

void TForm1::createCore() {
    const firmware::FrontEnd frontEnd{*memoLog_, *this, *tmr1, *this, *this, *this};
    // The locale's separator is computed once here and handed to the worker as one character.
    worker_ = std::make_unique<DeviceWorker>(*backend_, frontEnd, decimalSeparatorOf(QLocale()));
    // This window is the context of both connections. When a signal is emitted on the worker's
    // thread, Qt's automatic connection queues it to this window's thread.
    QObject::connect(worker_.get(), &DeviceWorker::editorChanged, this,
                     [this](const params::EditorState& editor) { showEditor(editor); });
    QObject::connect(worker_.get(), &DeviceWorker::commandRunningChanged, this,
                     [this](bool running) { showCommandRunning(running); });
}

void TForm1::createMainPage() {
    QWidget* page = cxtbsht5;
    img2 = placed(new Picture(page), "img2", 0, 576, 760, 73);
    img2->setPicture([](QSize, qreal ratio) { return artwork::footerBanner(ratio); }, Picture::Drawing::Unscaled);
    alignToParent(img2, Alignment::Bottom);

    img1 = placed(new Picture(page), "img1", 8, 0, 761, 251);
    img7 = placed(new Picture(page), "img7", 616, 592, 145, 49);
    btn2 = hiddenButton(page, "btn2", 206, 24, QStringLiteral("exit"));

    rzpnl1 = placed(new QWidget(page), "rzpnl1", 8, 249, 753, 352);
    setBackgroundColor(rzpnl1, kButtonHighlight, true);
    createPanel();

    cxm1 = placed(new LogMemo(page), "cxm1", 40, 112, 697, 129);
    // MemoLog adapts the log widget for the core. It is created as soon as cxm1 exists, and
    // createCore later takes it as the log.
    memoLog_ = std::make_unique<MemoLog>(*cxm1);
    cxm1->setFrameShape(QFrame::NoFrame);
    cxm1->setFont(pixelFont(kArial, 11));
    // This light grey is temporary; FormCreate replaces the log's Base colour with a dark grey.
    setBackgroundColor(cxm1, kMenu, false, QPalette::Base);
    setTextColor(cxm1, kWhite);
    cxm1->setPlainText(QStringLiteral("cxm1"));

    // The log lies in a framed well of the header banner.
    const QRect logOnBanner = cxm1->geometry().translated(-img1->x(), -img1->y());
    img1->setPicture([logOnBanner](QSize, qreal ratio) { return artwork::headerBanner(logOnBanner, ratio); },
                     Picture::Drawing::Unscaled);

    cxlbl3 = autoLabel(page, "cxlbl3", 516, 32, QStringLiteral("Programming Software V1.0"), Shown::No);
    setStyleFont(cxlbl3, pixelFont(QStringLiteral("Agency FB"), 13, true), kWhite);
    autoSize(cxlbl3);

    cxhyprlnkdt1 = placed(new QLabel(page), "cxhyprlnkdt1", 598, 1, 129, 21);
    // Built from the data pointer and the size, so the text needs no terminating zero.
    const QString address = QString::fromUtf8(open_values::kMakerWebAddress.data(),
                                              static_cast<qsizetype>(open_values::kMakerWebAddress.size()));
    cxhyprlnkdt1->setTextFormat(Qt::RichText);
    // The address is HTML-escaped, so characters such as & or < appear literally. The same escaped
    // text serves as both the link target and its caption.
    cxhyprlnkdt1->setText(QStringLiteral("<a href=\"%1\" style=\"color:#FFFFFF\">%1</a>").arg(address.toHtmlEscaped()));
    cxhyprlnkdt1->setFont(pixelFont(kArial, 13, true, true));
    setTextColor(cxhyprlnkdt1, kWhite);
    cxhyprlnkdt1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Strong focus lets Tab reach the label; the keyboard interaction flag then lets the link be
    // activated from it.
    cxhyprlnkdt1->setFocusPolicy(Qt::StrongFocus);
    cxhyprlnkdt1->hide();

    imgNoConn = placed(new Picture(page), "imgNoConn", 40, 607, 25, 25);
    imgNoConn->setPicture(artwork::notConnectedIndicator, Picture::Drawing::Stretched);
    imgNoConn->setEnabled(false);
    // imgConn sits at x 16 and imgNoConn at x 40. ShowConnection moves whichever lamp it shows to
    // x 16, so the lamp always appears in the same spot.
    imgConn = placed(new Picture(page), "imgConn", 16, 607, 25, 25);
    imgConn->setPicture(artwork::connectedIndicator, Picture::Drawing::Stretched);
    imgConn->setEnabled(false);
}

void TForm1::createPanel() {
    btn1 = hiddenButton(rzpnl1, "btn1", 536, 288, QStringLiteral("btn1"));

    cxpgcntrl1 = placed(new PageControl(rzpnl1), "cxpgcntrl1", -8, 0, 761, 353);
    cxtbsht1 = cxpgcntrl1->addPage(QStringLiteral("cxtbsht1"), QStringLiteral("cxtbsht1"));
    cxtbsht2 = cxpgcntrl1->addPage(QStringLiteral("cxtbsht2"), QStringLiteral("cxtbsht2"));
    cxtbsht3 = cxpgcntrl1->addPage(QStringLiteral("cxtbsht3"), QStringLiteral("cxtbsht3"));
    cxtbsht4 = cxpgcntrl1->addPage(QStringLiteral("cxtbsht4"), QStringLiteral("cxtbsht4"));
    // The four pages were added in order; the family A page is filled first, the two middle pages
    // next, and the family B page last.
    createFamilyAPage();
    createSparePages();
    createFamilyBPage();

    btn3 = hiddenButton(rzpnl1, "btn3", 568, 280, QStringLiteral("btn1"));
    btn4 = hiddenButton(rzpnl1, "btn4", 592, 272, QStringLiteral("btn1"));

    // These image buttons stay hidden. bindEvents still gives each one the same handler as the
    // corner button with its caption.
    img5 = hiddenImageButton(rzpnl1, "img5", 711, 93, QStringLiteral("WRITE"));
    imgRead = hiddenImageButton(rzpnl1, "imgRead", 711, 48, QStringLiteral("READ"));
    imgEXIT = hiddenImageButton(rzpnl1, "imgEXIT", 711, 273, QStringLiteral("EXIT"));
    imgOpen = hiddenImageButton(rzpnl1, "imgOpen", 711, 138, QStringLiteral("OPEN"));
    imgSave = hiddenImageButton(rzpnl1, "imgSave", 711, 183, QStringLiteral("SAVE"));
    imgUPF = hiddenImageButton(rzpnl1, "imgUPF", 711, 228, QStringLiteral("UPF"));

    img3 = placed(new Picture(rzpnl1), "img3", 620, 40, 85, 50);
    img3->setPicture([](QSize, qreal ratio) { return artwork::sideBarPicture(ratio); }, Picture::Drawing::Unscaled);
    img3->setEnabled(false);
    img3->hide();
    img6 = placed(new Picture(rzpnl1), "img6", 616, 88, 85, 50);
    img6->setPicture([](QSize, qreal ratio) { return artwork::sideBarPicture(ratio); }, Picture::Drawing::Unscaled);
    img6->setEnabled(false);
    img6->hide();

    createSideBar();
}

void TForm1::createSideBar() {
    vgscn1 = placed(new QWidget(rzpnl1), "vgscn1", 620, 24, 105, 313);
    vgcrnrbtnCornerButton1 = cornerButton(vgscn1, "vgcrnrbtnCornerButton1", 3, 10, 89, 28, QStringLiteral("READ"), 19);
    vgcrnrbtnCornerButton2 = cornerButton(vgscn1, "vgcrnrbtnCornerButton2", 3, 55, 89, 28, QStringLiteral("WRITE"), 19);
    vgcrnrbtnCornerButton3 = cornerButton(vgscn1, "vgcrnrbtnCornerButton3", 3, 102, 89, 28, QStringLiteral("OPEN"), 19);
    vgcrnrbtnCornerButton4 = cornerButton(vgscn1, "vgcrnrbtnCornerButton4", 3, 147, 89, 28, QStringLiteral("SAVE"), 19);
    vgcrnrbtnCornerButton5 = cornerButton(vgscn1, "vgcrnrbtnCornerButton5", 3, 190, 89, 28, QStringLiteral("UPF"), 19);
    vgcrnrbtnCornerButton9 = cornerButton(vgscn1, "vgcrnrbtnCornerButton9", 3, 234, 89, 28, QStringLiteral("DEFAULT"), 15);
    vgcrnrbtnCornerButton6 = cornerButton(vgscn1, "vgcrnrbtnCornerButton6", 3, 280, 89, 28, QStringLiteral("EXIT"), 19);
    // Shares the first corner button's geometry but stays hidden.
    TestBMP = placed(new ImageButton(vgscn1), "TestBMP", 3, 10, 89, 28);
    TestBMP->hide();
}

void TForm1::createFamilyAPage() {
    QWidget* page = cxtbsht1;
    // Placed at the page's size as it is now; alignToParent with Client takes over from there.
    img4 = placed(new Picture(page), "img4", 0, 0, page->width(), page->height());
    img4->setPicture(artwork::familyAPageBackground, Picture::Drawing::Stretched);
    alignToParent(img4, Alignment::Client);
    img8 = placed(new Picture(page), "img8", 448, 0, 161, 41);
    // A click on this picture opens the social media address through openUrl.
    img8->setCursor(Qt::PointingHandCursor);

    cxlbl1 = autoLabel(page, "cxlbl1", 184, 0, QStringLiteral("Basic Parameter"), Shown::No);
    setStyleFont(cxlbl1, pixelFont(kArial, 15, true), kWhite);
    autoSize(cxlbl1);

    lbl2 = autoLabel(page, "lbl2", 48, 56, QStringLiteral("Servo Angle:"));
    lbl6 = autoLabel(page, "lbl6", 48, 85, QStringLiteral("Servo Neutral:"));
    lbl4 = autoLabel(page, "lbl4", 48, 115, QStringLiteral("Damping Factor: "));
    lbl3 = autoLabel(page, "lbl3", 48, 144, QStringLiteral("PWM Power:"));
    lbl5 = autoLabel(page, "lbl5", 48, 173, QStringLiteral("Sensitivity : "));
    lbl7 = autoLabel(page, "lbl7", 376, 64, QStringLiteral("Lose PPM Protection"));
    lbl8 = autoLabel(page, "lbl8", 296, 232, QStringLiteral("Level 1: "));
    lbl9 = autoLabel(page, "lbl9", 296, 256, QStringLiteral("Level 2: "));
    lbl10 = autoLabel(page, "lbl10", 296, 280, QStringLiteral("Level 3: "));
    lbl1 = autoLabel(page, "lbl1", 280, 8, QStringLiteral("PPM Range:"), Shown::No);

    // The trailing arguments are minimum, maximum and start position; rztrNeutral, for instance,
    // spans -127..127 and starts centred at 0.
    rztrAngle = trackBar(page, "rztrAngle", 208, 56, 132, 25, 1, 255, 22);
    rztrNeutral = trackBar(page, "rztrNeutral", 208, 85, 132, 25, -127, 127, 0);
    rztrDamping = trackBar(page, "rztrDamping", 208, 113, 132, 25, 50, 600, 50);
    rztrPWM = trackBar(page, "rztrPWM", 208, 142, 132, 25, 100, 255, 100);
    rztrSensi = trackBar(page, "rztrSensi", 208, 171, 132, 25, 0, 3, 1);
    // Hidden at start; showEditor shows it only while the model's ppmVisible is true.
    rztrPPM = trackBar(page, "rztrPPM", 352, 4, 100, 25, 0, 2, 0);
    rztrPPM->showTicks(kTeal);
    rztrPPM->hide();

    ckSoftStart = checkBox(page, "ckSoftStart", 48, 208, 115, QStringLiteral("Soft Start"));
    ckInv = checkBox(page, "ckInv", 48, 232, 115, QStringLiteral("Inversion"));
    ckNB = checkBox(page, "ckNB", 48, 256, 115, QStringLiteral("Narrow Band"));
    ckSSR = checkBox(page, "ckSSR", 48, 280, 115, QStringLiteral("SANWA SSR"));
    ckOLpro = checkBox(page, "ckOLpro", 296, 208, 249, QStringLiteral("Over Load Protection"));

    // The item indices 0 to 2 are the values exchanged with the model through setLostPpmItem and
    // lostPpmItem.
    cbbLostPPM = placed(new QComboBox(page), "cbbLostPPM", 376, 80, 177, 23);
    cbbLostPPM->addItems({QStringLiteral("Release"), QStringLiteral("Keep Position"),
                          QStringLiteral("Go Neutral Position")});
    cbbLostPPM->setCurrentIndex(0);
    cbbLostPPM->setEditable(false);
    cbbLostPPM->setFont(pixelFont(kArial, 12, true));
    {
        // The combo box's text roles are green and its field and button roles are white,
        // independent of the page's colours.
        QPalette palette = cbbLostPPM->palette();
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
            palette.setColor(role, kGreen);
        }
        palette.setColor(QPalette::Base, kButtonHighlight);
        palette.setColor(QPalette::Button, kButtonHighlight);
        cbbLostPPM->setPalette(palette);
    }

    // The trailing arguments are unit, minimum, maximum, increment and start value. The time edits
    // step by 0.2 S across 0..10.5, so one step up from 1.5 gives 1.7.
    edtL1Time = spinEdit(page, "edtL1Time", 368, 228, QStringLiteral("S"), 0, 10.5, 0.2, 1.5);
    edtL2Time = spinEdit(page, "edtL2Time", 368, 252, QStringLiteral("S"), 0, 10.5, 0.2, 5);
    edtL3Time = spinEdit(page, "edtL3Time", 368, 276, QStringLiteral("S"), 0, 10.5, 0.2, 10.5);
    // The PWM edits step by 0.1 % between 29 and 100; edtL3PWM starts at the lower limit.
    edtL1PWM = spinEdit(page, "edtL1PWM", 464, 228, QStringLiteral("%"), 29, 100, 0.1, 60);
    edtL2PWM = spinEdit(page, "edtL2PWM", 464, 252, QStringLiteral("%"), 29, 100, 0.1, 40);
    edtL3PWM = spinEdit(page, "edtL3PWM", 464, 276, QStringLiteral("%"), 29, 100, 0.1, 29);

    cxgrpbx2 = groupBox(page, "cxgrpbx2", 376, 112, 201, 81, QStringLiteral("  Servo Information  "));
    cxlblServoName = autoLabel(cxgrpbx2, "cxlblServoName", 8, 16, QStringLiteral("Servo :"));
    setStyleFont(cxlblServoName, pixelFont(kArial, 12, true), kWhite);
    cxlblManuf = autoLabel(cxgrpbx2, "cxlblManuf", 8, 36, QStringLiteral("Production:"));
    setStyleFont(cxlblManuf, pixelFont(kArial, 12), kWhite);
    cxlblFirm = autoLabel(cxgrpbx2, "cxlblFirm", 8, 56, QStringLiteral("Version:"));
    setStyleFont(cxlblFirm, pixelFont(kArial, 12), kWhite);
    // Resized again because setStyleFont changed the fonts after autoLabel had sized the labels to
    // the default font.
    for (QLabel* label : {cxlblServoName, cxlblManuf, cxlblFirm}) autoSize(label);
}

void TForm1::createSparePages() {
    vgscn2 = placed(new QWidget(cxtbsht2), "vgscn2", 0, 0, cxtbsht2->width(), cxtbsht2->height());
    alignToParent(vgscn2, Alignment::Client);
    auto* panel = new RoundedRectangle(QColor(0x48, 0x51, 0x57), 16, vgscn2);
    panel->setGeometry(40, 40, 300, 120);
    // Two 0..100 track bars, one row 40 pixels below the other, at y 30 and 70 inside the rounded
    // panel.
    for (int row = 0; row < 2; ++row) {
        auto* track = new TrackBar(panel);
        track->setGeometry(20, 30 + 40 * row, 260, 20);
        track->setRange(0, 100);
    }
    btn5 = placed(new QPushButton(QStringLiteral("btn5"), cxtbsht3), "btn5", 40, 40, 75, 25);
}

void TForm1::createFamilyBPage() {
    QWidget* page = cxtbsht4;
    // Unlike the family A background, this one is drawn unscaled, not stretched.
    img9 = placed(new Picture(page), "img9", 0, 0, page->width(), page->height());
    img9->setPicture(artwork::familyBPageBackground, Picture::Drawing::Unscaled);
    alignToParent(img9, Alignment::Client);

    const QFont labelFont = pixelFont(kArial, 13, true);
    lbl13 = autoLabel(page, "lbl13", 64, 53, QStringLiteral("PWM Power:"));
    lbl12 = autoLabel(page, "lbl12", 64, 88, QStringLiteral("ProPTL:"));
    // Both labels share one bold 13-pixel Arial and white text, then resize to it.
    for (QLabel* label : {lbl13, lbl12}) {
        setStyleFont(label, labelFont, kWhite);
        autoSize(label);
    }
    rztr3 = trackBar(page, "rztr3", 224, 49, 153, 32, 100, 255, 100);
    rztr2 = trackBar(page, "rztr2", 224, 80, 153, 25, 0, 255, 60);
    ck1 = checkBox(page, "ck1", 64, 136, 115, QStringLiteral("Inversion"));
    setStyleFont(ck1, labelFont, kWhite);

    cxgrpbx4 = groupBox(page, "cxgrpbx4", 64, 168, 185, 81, QStringLiteral("Servo Information"));
    const QFont infoFont = pixelFont(kArial, 12);
    // Only this label is a child of the group box, so only it moves with the box.
    cxlbl7 = autoLabel(cxgrpbx4, "cxlbl7", 8, 56, QStringLiteral("Vision:"));
    // cxlbl5 and cxlbl6 belong to the page: they stand over the group box's
    // first rows but do not move with it.
    cxlbl5 = autoLabel(page, "cxlbl5", 72, 184, QStringLiteral("Servo :"));
    cxlbl6 = autoLabel(page, "cxlbl6", 72, 204, QStringLiteral("Production:"));
    for (QLabel* label : {cxlbl7, cxlbl5, cxlbl6}) {
        setStyleFont(label, infoFont, kWhite);
        autoSize(label);
    }
    // A hidden heading in a bold 16-pixel Arial Narrow.
    cxlbl4 = autoLabel(page, "cxlbl4", 176, 8, QStringLiteral("Basic Parameter"), Shown::No);
    setStyleFont(cxlbl4, pixelFont(QStringLiteral("Arial Narrow"), 16, true), kWhite);
    autoSize(cxlbl4);
}

void TForm1::createDemonstrationPage() {
    // Items are placed in scene coordinates; the track bars a label holds
    // stand at the label's position plus their offset.
    vgscn3 = placed(new QWidget(cxtbsht6), "vgscn3", 0, 0, cxtbsht6->width(), cxtbsht6->height());
    alignToParent(vgscn3, Alignment::Client);
    // An alpha of zero with no auto fill leaves the scene fully transparent over the page.
    setBackgroundColor(vgscn3, QColor(0x23, 0x18, 0x15, 0x00), false);

    vgbckgrndBackground1 = placed(new Picture(vgscn3), "vgbckgrndBackground1", 0, 0, 760, 200);
    vgbckgrndBackground1->setPicture([](QSize, qreal ratio) { return artwork::sceneTile(ratio); },
                                     Picture::Drawing::Tiled);
    alignToParent(vgbckgrndBackground1, Alignment::Top);

    vgrctnglRectangle2 = placed(new RoundedRectangle(QColor(0x48, 0x51, 0x57), 10, vgscn3),
                                "vgrctnglRectangle2", 26, 219, 502, 297);
    const QFont sceneFont = pixelFont(QStringLiteral("Agency FB"), 18, true);
    vglblLabel2 = placed(new SceneLabel(QStringLiteral("Servo Angle:"), vgscn3), "vglblLabel2", 44, 228, 109, 15);
    vglblLabel2->setFont(sceneFont);
    TrackBar1 = placed(new TrackBar(vgscn3), "TrackBar1", 44 + 127, 228 + 0, 103, 15);
    TrackBar1->setRange(0, 100);
    vglblLabel1 = placed(new SceneLabel(QStringLiteral("Servo Neutral: "), vgscn3), "vglblLabel1", 44, 252, 168, 24);
    vglblLabel1->setFont(sceneFont);
    vgtrckbrTrackBar2 = placed(new SceneTrackBar(vgscn3), "vgtrckbrTrackBar2", 44 + 128, 252 + 4, 103, 15);
    // This bar's range is given in floats; its value feeds vglblLabel1 through cxpgcntrl2Change
    // and vgtrckbrTrackBar2Change.
    vgtrckbrTrackBar2->setRangeF(0.0f, 100.0f);
    vgtrckTrack2 = placed(new TrackBar(vgscn3), "vgtrckTrack2", 235, 303, 100, 15);
    vgtrckTrack2->setRange(0, 100);
    vgchckbxCheckBox1 = placed(new QCheckBox(QStringLiteral("CheckBox"), vgscn3), "vgchckbxCheckBox1", 122, 371, 120, 19);
    vgcmbtrckbrComboTrackBar1 = placed(new QSpinBox(vgscn3), "vgcmbtrckbrComboTrackBar1", 361, 370, 145, 22);
    vgcmbtrckbrComboTrackBar1->setRange(1, 5);
    vgcmbtrckbrComboTrackBar1->setValue(1);
    vgnglbtnAngleButton1 = placed(new QDial(vgscn3), "vgnglbtnAngleButton1", 367, 410, 30, 30);
    vgnglbtnAngleButton1->setRange(0, 359);
    // Wrapping lets the dial turn past 359 back to 0; its value is used as vglblLabel1's rotation.
    vgnglbtnAngleButton1->setWrapping(true);
    vgcmpndtrckbrCompoundTrackBar1 = placed(new TrackBar(vgscn3), "vgcmpndtrckbrCompoundTrackBar1", 82, 440, 200, 20);
    vgcmpndtrckbrCompoundTrackBar1->setRange(0, 100);
    vgcrnrbtnCornerButton8 = cornerButton(vgscn3, "vgcrnrbtnCornerButton8", 569, 267, 97, 40, QStringLiteral("CornerButton"), 11);
    vgcrnrbtnCornerButton7 = cornerButton(vgscn3, "vgcrnrbtnCornerButton7", 569, 315, 97, 40, QStringLiteral("CornerButton"), 11);
    vgmMemo1 = placed(new QPlainTextEdit(vgscn3), "vgmMemo1", 481, 75, 271, 125);
    vgmMemo1->setPlainText(QStringLiteral("Memo"));
    vgmMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TForm1::createNonVisualComponents() {
    tmr1 = named(new Timer(this), "tmr1");
    // 300 ms between ticks; each timeout runs tmr1Timer, which ticks the worker.
    tmr1->setInterval(300);
    // Filters are written as description|pattern pairs. runFileDialog reads them back through
    // nameFilters(), and the filter indices it stores count from 1.
    dlgOpen1 = named(new FileDialogSettings(
                         QStringLiteral("Servo config file(*.svo)|*.svo|Servo firewire file(*.sfw)|*.sfw"), this),
                     "dlgOpen1");
    dlgSave1 = named(new FileDialogSettings(QStringLiteral("Servo config file(*.svo)|*.svo"), this), "dlgSave1");
}

void TForm1::setTabOrders() {
    // One chain through the window: the editor page in its own order, the
    // side bar, then the log. Hidden and disabled controls are passed over.
    // The group boxes hold only labels, so Tab has nothing to stop at in
    // them; chained in, a group box would carry its labels' places along
    // and break the chain, so they stay out of it.
    chainTabOrder({cbbLostPPM, rztrSensi, rztrPWM, rztrPPM, rztrNeutral, rztrDamping, rztrAngle, edtL3Time,
                   edtL3PWM, edtL2Time, edtL2PWM, edtL1Time, edtL1PWM, ckSSR, ckSoftStart, ckOLpro,
                   ckNB, ckInv,
                   ck1, rztr2, rztr3,
                   vgcrnrbtnCornerButton1, vgcrnrbtnCornerButton2, vgcrnrbtnCornerButton3, vgcrnrbtnCornerButton5,
                   vgcrnrbtnCornerButton6, vgcrnrbtnCornerButton4, vgcrnrbtnCornerButton9,
                   imgNoConn, imgConn, cxm1, cxhyprlnkdt1});
}

void TForm1::bindEvents() {
    // Both banners start a window move on mouse down, because the frameless window has no title
    // bar to drag.
    bind(this, img1, &Picture::mouseDown, &TForm1::img1MouseDown);
    bind(this, img2, &Picture::mouseDown, &TForm1::img1MouseDown);
    bind(this, img2, &Picture::clicked, &TForm1::img2Click);
    bind(this, img2, &Picture::doubleClicked, &TForm1::img2DblClick);
    bind(this, img7, &Picture::clicked, &TForm1::img7Click);
    bind(this, img8, &Picture::clicked, &TForm1::img8Click);
    bind(this, btn1, &QPushButton::clicked, &TForm1::btn1Click);
    bind(this, btn2, &QPushButton::clicked, &TForm1::btn2Click);
    bind(this, btn3, &QPushButton::clicked, &TForm1::btn3Click);
    bind(this, btn4, &QPushButton::clicked, &TForm1::btn4Click);

    bind(this, rztrAngle, &QSlider::valueChanged, &TForm1::rztrAngleChange);
    bind(this, rztrNeutral, &QSlider::valueChanged, &TForm1::rztrNeutralChange);
    bind(this, rztrDamping, &QSlider::valueChanged, &TForm1::rztrDampingChange);
    bind(this, rztrPWM, &QSlider::valueChanged, &TForm1::rztrPWMChange);
    bind(this, rztrSensi, &QSlider::valueChanged, &TForm1::rztrSensiChange);
    bind(this, rztrPPM, &QSlider::valueChanged, &TForm1::rztrPPMChange);
    bind(this, rztr3, &QSlider::valueChanged, &TForm1::rztr3Change);
    bind(this, rztr2, &QSlider::valueChanged, &TForm1::rztr2Change);
    bind(this, ckOLpro, &QCheckBox::toggled, &TForm1::ckOLproClick);
    bind(this, ckNB, &QCheckBox::toggled, &TForm1::ckNBClick);
    bind(this, ckSSR, &QCheckBox::toggled, &TForm1::ckSSRClick);
    // Controls without a handler of their own still tell the model.
    const std::pair<QCheckBox*, params::CheckBox> plainBoxes[] = {
        {ckSoftStart, params::CheckBox::ckSoftStart},
        {ckInv, params::CheckBox::ckInv},
        {ck1, params::CheckBox::ck1},
    };
    // The lambdas init-capture the structured bindings: clang before 16
    // cannot capture one directly.
    for (const auto& [box, component] : plainBoxes) {
        QObject::connect(box, &QCheckBox::toggled, this,
                         [this, component = component] { guarded([&] { checkBoxClicked(component); }); });
    }
    // currentIndexChanged fires for program changes as well. showEditor blocks it when the model
    // sets the index, so only the user's picks post an edit.
    QObject::connect(cbbLostPPM, &QComboBox::currentIndexChanged, this, [this](int item) {
        guarded([&] { editorChanged([item](params::EditorState& editor) { editor.setLostPpmItem(item); }); });
    });
    const std::pair<SpinEdit*, params::SpinEdit> edits[] = {
        {edtL1Time, params::SpinEdit::edtL1Time}, {edtL2Time, params::SpinEdit::edtL2Time},
        {edtL3Time, params::SpinEdit::edtL3Time}, {edtL1PWM, params::SpinEdit::edtL1PWM},
        {edtL2PWM, params::SpinEdit::edtL2PWM},   {edtL3PWM, params::SpinEdit::edtL3PWM},
    };
    for (const auto& [edit, component] : edits) {
        // valueChanged also comes from setValue; showEditor's QSignalBlocker keeps model updates
        // from coming back as edits.
        QObject::connect(edit, &SpinEdit::valueChanged, this, [this, component = component](double value) {
            guarded([&] {
                editorChanged([component, value](params::EditorState& editor) { editor.setValue(component, value); });
            });
        });
    }

    // Each command runs exactly one handler; the hidden images carry the same.
    bind(this, vgcrnrbtnCornerButton1, &QAbstractButton::clicked, &TForm1::imgReadClick);
    bind(this, vgcrnrbtnCornerButton2, &QAbstractButton::clicked, &TForm1::img5Click);
    bind(this, vgcrnrbtnCornerButton3, &QAbstractButton::clicked, &TForm1::imgOpenClick);
    bind(this, vgcrnrbtnCornerButton4, &QAbstractButton::clicked, &TForm1::imgSaveClick);
    bind(this, vgcrnrbtnCornerButton5, &QAbstractButton::clicked, &TForm1::imgUPFClick);
    bind(this, vgcrnrbtnCornerButton9, &QAbstractButton::clicked, &TForm1::vgcrnrbtnCornerButton9Click);
    bind(this, vgcrnrbtnCornerButton6, &QAbstractButton::clicked, &TForm1::imgExitClick);
    bind(this, imgRead, &QAbstractButton::clicked, &TForm1::imgReadClick);
    bind(this, img5, &QAbstractButton::clicked, &TForm1::img5Click);
    bind(this, imgOpen, &QAbstractButton::clicked, &TForm1::imgOpenClick);
    bind(this, imgSave, &QAbstractButton::clicked, &TForm1::imgSaveClick);
    bind(this, imgUPF, &QAbstractButton::clicked, &TForm1::imgUPFClick);
    bind(this, imgEXIT, &QAbstractButton::clicked, &TForm1::imgExitClick);
    // Each 300 ms timeout of tmr1 reaches the worker through tmr1Timer.
    bind(this, tmr1, &QTimer::timeout, &TForm1::tmr1Timer);

    // The hyperlink opens its address on a single click, then runs its handler.
    QObject::connect(cxhyprlnkdt1, &QLabel::linkActivated, this, [this](const QString& link) {
        guarded([&] {
            if (openUrl) openUrl(QUrl(link));
            cxhyprlnkdt1Click();
        });
    });

    // Switching the outer page rewrites vglblLabel1 from the scene track bar's value.
    bind(this, cxpgcntrl2, &PageControl::activePageChanged, &TForm1::cxpgcntrl2Change);
    bind(this, vgbckgrndBackground1, &Picture::mouseDown, &TForm1::vgbckgrndBackground1MouseDown);
    bind(this, vgtrckbrTrackBar2, &SceneTrackBar::valueChangedF, &TForm1::vgtrckbrTrackBar2Change);
    bind(this, vgnglbtnAngleButton1, &QDial::valueChanged, &TForm1::vgnglbtnAngleButton1Change);
    bind(this, vgcmbtrckbrComboTrackBar1, &QSpinBox::valueChanged, &TForm1::vgcmbtrckbrComboTrackBar1Change);
    bind(this, vgcrnrbtnCornerButton8, &QAbstractButton::clicked, &TForm1::vgcrnrbtnCornerButton8Click);
    bind(this, vgcrnrbtnCornerButton7, &CornerButton::mouseEntered, &TForm1::vgcrnrbtnCornerButton7MouseEnter);
}

void TForm1::FormCreate() {
    // The panel's white and the log's light grey set during construction are replaced here by
    // darker colours.
    setBackgroundColor(rzpnl1, QColor(0x23, 0x18, 0x15), true);
    setBackgroundColor(cxm1, QColor(0x2A, 0x2A, 0x2A), false, QPalette::Base);
    setBackgroundColor(cxhyprlnkdt1, QColor(0x48, 0x51, 0x57), true);
    // With both tab rows hidden, pages are switched through setActivePage, as showEditorPage does.
    cxpgcntrl1->setTabsVisible(false);
    cxpgcntrl2->setTabsVisible(false);

    // The value labels from the design positions: the model's creation ran
    // the change handlers in the window's order.
    showEditor();

    // lbl2 takes cxlbl1's bold 15-pixel Arial and its white, as do the labels, ckOLpro and the
    // check boxes below.
    assignFont(cxlbl1, lbl2);
    {
        // lbl2's own colour: it is transparent, so the colour stays unseen.
        QPalette palette = lbl2->palette();
        palette.setColor(QPalette::Window, QColor(0x47, 0x50, 0x56));
        lbl2->setPalette(palette);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{lbl6, lbl3, lbl4, lbl5, ckOLpro, lbl8, lbl9, lbl10, lbl7}) {
        assignFont(cxlbl1, widget);
    }
    for (SpinEdit* edit : {edtL2Time, edtL3Time, edtL1PWM, edtL2PWM, edtL3PWM}) {
        edit->setFont(edtL1Time->font());
        edit->setPalette(edtL1Time->palette());
    }
    for (QCheckBox* box : {ckSoftStart, ckInv, ckNB, ckSSR}) assignFont(cxlbl1, box);
    // The manufacturer and version labels give up their plain 12-pixel font for the bold one of
    // cxlblServoName.
    assignFont(cxlblServoName, cxlblManuf);
    assignFont(cxlblServoName, cxlblFirm);

    // The window is moved to (200,200), then keepOnScreen adjusts the position against the screen.
    move(200, 200);
    keepOnScreen(*this);
    // Starts on the not-connected lamp, which ShowConnection moves to x 16.
    ShowConnection(false);
    // Clears the placeholder text "cxm1" set during construction, so the version line is the first
    // line of the log.
    cxm1->clearLines();
    // These are placeholders with a trailing blank; setInfoLabel later replaces a whole caption
    // with the core's text.
    setCaption(cxlblServoName, QStringLiteral("Servo: "));
    setCaption(cxlbl5, QStringLiteral("Servo: "));
    setCaption(cxlblManuf, QStringLiteral("Production: "));
    setCaption(cxlbl6, QStringLiteral("Production: "));
    setCaption(cxlblFirm, QStringLiteral("Version: "));
    setCaption(cxlbl7, QStringLiteral("Version: "));
    cxm1->appendLine(QString::fromLatin1(kVersionText));
}

void TForm1::FormDestroy() {
    // The core's destruction (on the worker) checks the held adapter back in;
    // no notification reaches the window afterwards.
    if (worker_ != nullptr) worker_->stop();
    hotplug_.reset();
}

void TForm1::setCaption(QLabel* label, const QString& text) {
    // Labels whose text changes at run time go through here, so their width follows the new
    // caption.
    label->setText(text);
    autoSize(label);
}

void TForm1::ShowConnection(bool connected) {
    // For example, connected true shows imgConn at x 16 and hides imgNoConn; false does the
    // reverse.
    Picture* shown = connected ? imgConn : imgNoConn;
    Picture* hidden = connected ? imgNoConn : imgConn;
    hidden->hide();
    shown->move(16, shown->y());
    shown->show();
}

void TForm1::setInfoLabel(ps::link::InfoLabel label, const std::string& text) {
    QLabel* target = nullptr;
    switch (label) {
    case ps::link::InfoLabel::ServoNameA: target = cxlblServoName; break;
    case ps::link::InfoLabel::ProductionA: target = cxlblManuf; break;
    case ps::link::InfoLabel::VersionA: target = cxlblFirm; break;
    case ps::link::InfoLabel::ServoNameB: target = cxlbl5; break;
    case ps::link::InfoLabel::ProductionB: target = cxlbl6; break;
    case ps::link::InfoLabel::VersionB: target = cxlbl7; break;
    }
    // A label value outside the six cases leaves target null, and nothing changes.
    if (target != nullptr) setCaption(target, QString::fromStdString(text));
}

ps::link::PollTimer& TForm1::pollTimer() { return *tmr1; }

void TForm1::closeEvent(QCloseEvent* event) {
    // Only a running update asks for confirmation. With no command, or another kind of command
    // running, the window closes at once.
    if (worker_ != nullptr && worker_->updateRunning()) {
        // An empty hook counts as No, so the close is refused.
        if (!confirmCloseDuringUpdate || !confirmCloseDuringUpdate()) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
    // The base handler can leave the event refused; in that case the worker keeps running and
    // closed is not emitted.
    if (!event->isAccepted()) return;
    // The window's end is the application's: a running command ends after
    // its current exchange and the adapter goes back, before anything else
    // (saving the simulator's state) looks at the devices.
    if (worker_ != nullptr) worker_->stop();
    // Emitted only after the worker has been stopped.
    emit closed();
}

void TForm1::img1MouseDown() {
    if (startWindowMove) startWindowMove();
}

void TForm1::vgbckgrndBackground1MouseDown() { img1MouseDown(); }

void TForm1::imgExitClick() { close(); }

void TForm1::btn1Click() {
    cxm1->appendLine(QStringLiteral("Test"));
    cxpgcntrl1->setTabsVisible(false);
}

void TForm1::btn2Click() {
    if (Form2 != nullptr) Form2->show();
}

void TForm1::btn3Click() {}

void TForm1::btn4Click() {}

void TForm1::runCommand(DeviceWorker::Job job, DeviceWorker::Work work) {
    // A click that comes without a worker, or after it has stopped, is dropped without any
    // feedback.
    if (worker_ == nullptr || worker_->stopped()) return;
    // Only one command runs at a time: a second click while one runs just beeps and posts nothing.
    if (worker_->commandRunning()) {
        QApplication::beep();
        return;
    }
    worker_->post(job, std::move(work));
}

void TForm1::editorChanged(std::function<void(params::EditorState&)> change) {
    if (worker_ == nullptr || worker_->stopped()) return;
    if (worker_->commandRunning()) {
        // The command works on the editor as it was when clicked.
        showEditor();
        return;
    }
    // The closure is moved into the posted work and applied later, on the worker, to the core's
    // editor.
    worker_->post(DeviceWorker::Job::Edit,
                  [change = std::move(change)](firmware::ServoProgrammer& core) { change(core.editor); });
}

void TForm1::showCommandRunning(bool running) {
    if (running) {
        // The busy cursor marks the whole window while a command runs and is removed when it ends.
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void TForm1::showEditor() {
    // Before createCore there is no worker, and the controls keep their design values.
    if (worker_ != nullptr) showEditor(worker_->editor());
}

void TForm1::showEditor(const params::EditorState& editor) {
    // A poll tick or a command usually changes nothing or a few controls:
    // setting the others again would only cost their repaints.
    for (std::size_t index = 0; index < trackBars_.size(); ++index) {
        const int position = editor.position(static_cast<params::TrackBar>(index));
        if (trackBars_[index]->value() == position) continue;
        const QSignalBlocker blocker(trackBars_[index]);
        trackBars_[index]->setValue(position);
    }
    // Visibility changes only when it differs: the bar is shown when it is hidden while ppmVisible
    // is true, and hidden in the opposite case.
    if (rztrPPM->isHidden() == editor.ppmVisible()) rztrPPM->setHidden(!editor.ppmVisible());
    for (std::size_t index = 0; index < checkBoxes_.size(); ++index) {
        const auto box = static_cast<params::CheckBox>(index);
        QCheckBox* const widget = checkBoxes_[index];
        // The blocker lasts for the whole iteration, so neither setChecked nor setEnabled emits
        // toggled back to the model.
        const QSignalBlocker blocker(widget);
        if (widget->isChecked() != editor.checked(box)) widget->setChecked(editor.checked(box));
        // WA_Disabled is the box's own flag, so a disabled parent causes no needless setEnabled.
        // Example: enabled(box) true on a disabled box makes both sides true, so setEnabled(true)
        // runs.
        if (widget->testAttribute(Qt::WA_Disabled) == editor.enabled(box)) widget->setEnabled(editor.enabled(box));
    }
    for (std::size_t index = 0; index < spinEdits_.size(); ++index) {
        const auto edit = static_cast<params::SpinEdit>(index);
        SpinEdit* const widget = spinEdits_[index];
        const QSignalBlocker blocker(widget);
        // SpinEdit keeps a value exactly as set, so comparing the doubles skips edits the model
        // did not change.
        if (widget->value() != editor.value(edit)) widget->setValue(editor.value(edit));
        if (widget->testAttribute(Qt::WA_Disabled) == editor.enabled(edit)) widget->setEnabled(editor.enabled(edit));
    }
    if (cbbLostPPM->currentIndex() != editor.lostPpmItem()) {
        const QSignalBlocker blocker(cbbLostPPM);
        cbbLostPPM->setCurrentIndex(editor.lostPpmItem());
    }
    for (std::size_t index = 0; index < valueLabels_.size(); ++index) {
        const QString text = QString::fromStdString(editor.text(static_cast<params::ValueLabel>(index)));
        // A label is rewritten and resized only when the model's text differs from what it shows.
        if (valueLabels_[index]->text() != text) setCaption(valueLabels_[index], text);
    }
}

void TForm1::trackBarMoved(params::TrackBar bar) {
    // The position is read now, on the GUI thread, and only the copy travels into the closure that
    // runs later on the worker.
    const int position = trackBars_[static_cast<std::size_t>(bar)]->value();
    editorChanged([bar, position](params::EditorState& editor) { editor.setPosition(bar, position); });
}

void TForm1::checkBoxClicked(params::CheckBox box) {
    // The checked state is taken at the moment of the click; later toggles post their own edits.
    const bool checked = checkBoxes_[static_cast<std::size_t>(box)]->isChecked();
    editorChanged([box, checked](params::EditorState& editor) { editor.setChecked(box, checked); });
}

void TForm1::rztrAngleChange() { trackBarMoved(params::TrackBar::rztrAngle); }

void TForm1::rztrNeutralChange() { trackBarMoved(params::TrackBar::rztrNeutral); }

void TForm1::rztrDampingChange() { trackBarMoved(params::TrackBar::rztrDamping); }

void TForm1::rztrPWMChange() { trackBarMoved(params::TrackBar::rztrPWM); }

void TForm1::rztrSensiChange() { trackBarMoved(params::TrackBar::rztrSensi); }

void TForm1::rztrPPMChange() { trackBarMoved(params::TrackBar::rztrPPM); }

void TForm1::rztr3Change() { trackBarMoved(params::TrackBar::rztr3); }

void TForm1::rztr2Change() { trackBarMoved(params::TrackBar::rztr2); }

void TForm1::ckOLproClick() { checkBoxClicked(params::CheckBox::ckOLpro); }

void TForm1::ckNBClick() { checkBoxClicked(params::CheckBox::ckNB); }

void TForm1::ckSSRClick() { checkBoxClicked(params::CheckBox::ckSSR); }

void TForm1::imgReadClick() {
    // Each command click posts a closure that calls the core session's handler of the same name on
    // the worker.
    runCommand(DeviceWorker::Job::Command, [](firmware::ServoProgrammer& core) { core.session.imgReadClick(); });
}

void TForm1::img5Click() {
    runCommand(DeviceWorker::Job::Command, [](firmware::ServoProgrammer& core) { core.session.img5Click(); });
}

void TForm1::imgOpenClick() {
    runCommand(DeviceWorker::Job::Command, [](firmware::ServoProgrammer& core) { core.session.imgOpenClick(); });
}

void TForm1::imgSaveClick() {
    runCommand(DeviceWorker::Job::Command, [](firmware::ServoProgrammer& core) { core.session.imgSaveClick(); });
}

void TForm1::vgcrnrbtnCornerButton9Click() {
    runCommand(DeviceWorker::Job::Command,
               [](firmware::ServoProgrammer& core) { core.session.vgcrnrbtnCornerButton9Click(); });
}

void TForm1::imgUPFClick() {
    // Unlike the other commands, this one is posted as Job::Update and runs the core's update
    // part.
    runCommand(DeviceWorker::Job::Update, [](firmware::ServoProgrammer& core) { core.update.imgUPFClick(); });
}

void TForm1::tmr1Timer() {
    if (worker_ != nullptr) worker_->tick();
}

void TForm1::refreshDevices() {
    if (worker_ != nullptr) worker_->refreshDevices();
}

void TForm1::showEditorPage(params::EditorPage page) {
    // Any page other than FamilyB shows the family A page.
    cxpgcntrl1->setActivePage(page == params::EditorPage::FamilyB ? cxtbsht4 : cxtbsht1);
}

void TForm1::setDefaultEnabled(bool enabled) { vgcrnrbtnCornerButton9->setEnabled(enabled); }

bool TForm1::isDefaultEnabled() const {
    // Its own state, not whether a disabled parent or a modal dialog blocks it.
    return !vgcrnrbtnCornerButton9->testAttribute(Qt::WA_Disabled);
}

std::optional<std::string> TForm1::chooseOpenFile(int filterIndex) {
    // An installed fileChooser_ replaces the dialog entirely, and filterIndex reaches it
    // unchanged.
    if (fileChooser_ != nullptr) return fileChooser_->chooseOpenFile(filterIndex);
    // The filter index is stored in the settings before the dialog reads it back as the selected
    // filter.
    dlgOpen1->setFilterIndex(filterIndex);
    return runFileDialog(*dlgOpen1, /*save=*/false);
}

std::optional<std::string> TForm1::chooseSaveFile() {
    if (fileChooser_ != nullptr) return fileChooser_->chooseSaveFile();
    return runFileDialog(*dlgSave1, /*save=*/true);
}

std::optional<std::string> TForm1::runFileDialog(FileDialogSettings& settings, bool save) {
    QFileDialog dialog(this);
    dialog.setObjectName(settings.objectName());
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The open dialog takes a name that does not exist (the command then
    // reports that it cannot open it).
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(settings.nameFilters());
    const QString selected = settings.selectedNameFilter();
    // An empty selected filter leaves the dialog's own choice of filter.
    if (!selected.isEmpty()) dialog.selectNameFilter(selected);
    if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // An empty default suffix returns a name typed without an extension exactly as typed.
    dialog.setDefaultSuffix(QString());
    if (!save && !offeredFile_.isEmpty()) {
        // Offered once, by the dialog of its kind: the filter entry asked for
        // must name the file's pattern.
        const QString pattern = QStringLiteral("*.") + QFileInfo(offeredFile_).suffix().toLower();
        if (selected.contains(pattern)) {
            const QFileInfo offered(offeredFile_);
            dialog.setDirectory(offered.absolutePath());
            dialog.selectFile(offered.fileName());
            offeredFile_.clear();
        }
    }
    // Cancelling, or an accepted dialog without a name, gives nullopt; the caller treats that as
    // no file chosen.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
    // The dialog keeps the entry the user ended on, as its settings do.
    const qsizetype entry = settings.nameFilters().indexOf(dialog.selectedNameFilter());
    if (entry >= 0) settings.setFilterIndex(static_cast<int>(entry) + 1);
    return files.first().toStdString();
}

bool TForm1::confirm(const std::string& question) {
    // An installed confirmation_ answers first. Without Form2 the answer is always no.
    if (confirmation_ != nullptr) return confirmation_->confirm(question);
    if (Form2 == nullptr) return false;
    Form2->ilbl1->setText(QString::fromStdString(question));
    const QPoint corner = frameGeometry().topLeft();
    // The dialog is placed at fixed offsets from the window's frame corner, title frame included.
    Form2->move(corner.x() + firmware::kDialogLeftOffset, corner.y() + firmware::kDialogTopOffset);
    Form2->exec();
    // Form2 reports the answer through confirmed; any nonzero value counts as yes.
    return Form2->confirmed != 0;
}

void TForm1::img8Click() {
    const auto address = open_values::kSocialMediaAddress;
    // As for the hyperlink, an empty openUrl hook makes the click do nothing.
    if (openUrl) openUrl(QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()))));
}

void TForm1::cxhyprlnkdt1Click() { vgmMemo1->appendPlainText(QStringLiteral("This is test")); }

void TForm1::vgcrnrbtnCornerButton8Click() { vgmMemo1->appendPlainText(QStringLiteral("This is test")); }

void TForm1::cxpgcntrl2Change() {
    // The general number format: shortest text up to 15 significant digits.
    const double value = vgtrckbrTrackBar2->valueF();
    // For example, 12.5 gives "12.5" and then "12,5" under a comma locale; 'g' with 15 digits
    // drops trailing zeros.
    vglblLabel1->setText(withLocaleSeparator(QString::number(value, 'g', 15).toStdString()));
}

void TForm1::vgtrckbrTrackBar2Change() {
    // std::trunc rounds toward zero, so 37.9 gives 37 and -2.7 gives -2.
    const auto whole = static_cast<long>(std::trunc(vgtrckbrTrackBar2->valueF()));
    vglblLabel1->setText(QStringLiteral("Servo Neutral: ") + QString::number(whole));
}

// The dial's 0..359 value is used directly as the label's rotation.
void TForm1::vgnglbtnAngleButton1Change() { vglblLabel1->setRotation(vgnglbtnAngleButton1->value()); }

void TForm1::img2Click() {}

void TForm1::img2DblClick() {}

void TForm1::img7Click() {}

void TForm1::vgcmbtrckbrComboTrackBar1Change() {}

void TForm1::vgcrnrbtnCornerButton7MouseEnter() {}

}  // namespace ps::app
