#pragma once
// The main window Form1: a borderless 748 x 636 window with the header and
// footer banners, the editor pages of the two servo families, the command
// side bar, the message log and the connection indicator.
//
// Every component is a public member named as the component, and its widget
// carries that name as objectName. All are owned by the window (Qt parent
// chain). Every handler is a method named after its component and event;
// each is entered through guarded() where it is connected, so an exception
// ends the handler and is shown by the standard error display.
//
// The window is the link core's front end: its message log (messageLog(),
// the memo cxm1), its display (showConnection, the six information labels)
// and its poll timer (tmr1).

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "link/front_end.h"
#include "link/hid_device.h"
#include "app/log_memo.h"

class QCheckBox;
class QComboBox;
class QDial;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QUrl;

namespace ps::app {

class CornerButton;
class FileDialogSettings;
class ImageButton;
class PageControl;
class Picture;
class RoundedRectangle;
class SceneLabel;
class SceneTrackBar;
class SpinEdit;
class TForm2;
class Timer;
class TrackBar;

class TForm1 : public QWidget, public ps::link::LinkDisplay {
    Q_OBJECT
public:
    static constexpr int kWidth = 748;
    static constexpr int kHeight = 636;
    // The first line of the log after start.
    static constexpr const char* kVersionText = "V0.147";

    // Builds the window in its design state and runs FormCreate. An exception
    // from FormCreate leaves the constructor (start-up shows it and ends).
    explicit TForm1(QWidget* parent = nullptr);
    // Runs FormDestroy.
    ~TForm1() override;

    // The confirmation dialog, created right after this window; not owned.
    TForm2* Form2 = nullptr;

    // ---- Components (design state before FormCreate as the comments say) ----
    // Outer page control: the main page and the hidden demonstration page.
    PageControl* cxpgcntrl2;
    QWidget* cxtbsht5;
    QWidget* cxtbsht6;

    // Main page cxtbsht5.
    Picture* img2;         // footer banner, aligned to the page bottom
    Picture* img1;         // header banner
    Picture* img7;         // click area over the footer
    QPushButton* btn2;     // hidden
    QWidget* rzpnl1;       // panel holding the editor pages and the side bar
    LogMemo* cxm1;         // message log
    QLabel* cxlbl3;        // hidden
    QLabel* cxhyprlnkdt1;  // hidden hyperlink with the maker's address
    Picture* imgNoConn;    // not-connected indicator
    Picture* imgConn;      // connected indicator

    // Panel rzpnl1.
    QPushButton* btn1;  // hidden
    PageControl* cxpgcntrl1;
    QWidget* cxtbsht1;  // FamilyA editor page
    QWidget* cxtbsht2;  // spare page
    QWidget* cxtbsht3;  // spare page
    QWidget* cxtbsht4;  // FamilyB editor page
    QPushButton* btn3;  // hidden
    QPushButton* btn4;  // hidden
    ImageButton* img5;  // hidden image buttons with the commands' handlers
    ImageButton* imgRead;
    ImageButton* imgEXIT;
    ImageButton* imgOpen;
    ImageButton* imgSave;
    ImageButton* imgUPF;
    Picture* img3;  // hidden, disabled
    Picture* img6;  // hidden, disabled

    // Command side bar vgscn1.
    QWidget* vgscn1;
    CornerButton* vgcrnrbtnCornerButton1;  // READ
    CornerButton* vgcrnrbtnCornerButton2;  // WRITE
    CornerButton* vgcrnrbtnCornerButton3;  // OPEN
    CornerButton* vgcrnrbtnCornerButton4;  // SAVE
    CornerButton* vgcrnrbtnCornerButton5;  // UPF
    CornerButton* vgcrnrbtnCornerButton9;  // DEFAULT
    CornerButton* vgcrnrbtnCornerButton6;  // EXIT
    ImageButton* TestBMP;                  // hidden

    // FamilyA editor page cxtbsht1.
    Picture* img4;  // page background
    Picture* img8;  // click area over the support link
    QLabel* cxlbl1;  // hidden; its font is the page's label font
    QLabel* lbl2;    // value label of rztrAngle
    QLabel* lbl6;    // rztrNeutral
    QLabel* lbl4;    // rztrDamping
    QLabel* lbl3;    // rztrPWM
    QLabel* lbl5;    // rztrSensi
    QLabel* lbl7;
    QLabel* lbl8;
    QLabel* lbl9;
    QLabel* lbl10;
    QLabel* lbl1;  // rztrPPM, hidden
    TrackBar* rztrAngle;
    TrackBar* rztrNeutral;
    TrackBar* rztrDamping;
    TrackBar* rztrPWM;
    TrackBar* rztrSensi;
    TrackBar* rztrPPM;  // hidden
    QCheckBox* ckSoftStart;
    QCheckBox* ckInv;
    QCheckBox* ckNB;
    QCheckBox* ckSSR;
    QCheckBox* ckOLpro;
    QComboBox* cbbLostPPM;
    SpinEdit* edtL1Time;
    SpinEdit* edtL2Time;
    SpinEdit* edtL3Time;
    SpinEdit* edtL1PWM;
    SpinEdit* edtL2PWM;
    SpinEdit* edtL3PWM;
    QGroupBox* cxgrpbx2;
    QLabel* cxlblServoName;
    QLabel* cxlblManuf;
    QLabel* cxlblFirm;

    // Spare pages.
    QWidget* vgscn2;
    QPushButton* btn5;

    // FamilyB editor page cxtbsht4.
    Picture* img9;  // page background
    QLabel* lbl13;  // value label of rztr3
    QLabel* lbl12;  // value label of rztr2
    TrackBar* rztr3;
    TrackBar* rztr2;
    QCheckBox* ck1;
    QGroupBox* cxgrpbx4;
    QLabel* cxlbl7;
    QLabel* cxlbl5;
    QLabel* cxlbl6;
    QLabel* cxlbl4;  // hidden

    // Demonstration page cxtbsht6 (never shown).
    QWidget* vgscn3;
    Picture* vgbckgrndBackground1;
    RoundedRectangle* vgrctnglRectangle2;
    SceneLabel* vglblLabel2;
    TrackBar* TrackBar1;
    SceneLabel* vglblLabel1;
    SceneTrackBar* vgtrckbrTrackBar2;
    TrackBar* vgtrckTrack2;
    QCheckBox* vgchckbxCheckBox1;
    QSpinBox* vgcmbtrckbrComboTrackBar1;
    QDial* vgnglbtnAngleButton1;
    TrackBar* vgcmpndtrckbrCompoundTrackBar1;
    CornerButton* vgcrnrbtnCornerButton8;
    CornerButton* vgcrnrbtnCornerButton7;
    QPlainTextEdit* vgmMemo1;

    // Non-visual components.
    Timer* tmr1;  // 300 ms, stopped at start
    FileDialogSettings* dlgOpen1;
    FileDialogSettings* dlgSave1;

    // ---- Handlers and operations ----
    void FormCreate();
    void FormDestroy();
    // Starts moving the window with the pointer (img1, img2; any button).
    void img1MouseDown();
    void vgbckgrndBackground1MouseDown();
    void imgExitClick();
    void btn1Click();
    void btn2Click();
    void btn3Click();
    void btn4Click();

    // Connected: imgConn shown at left 16, imgNoConn hidden; not connected:
    // the other way round. Exactly one indicator is visible afterwards.
    void ShowConnection(bool connected);

    // Value labels: each writes its track bar's position into its label.
    void rztrAngleChange();
    void rztrNeutralChange();
    void rztrDampingChange();
    void rztrPWMChange();
    void rztrSensiChange();
    void rztrPPMChange();  // also keeps rztrPPM hidden
    void rztr3Change();
    void rztr2Change();

    // Editor interlocks. ckOLproClick enables the six overload spin edits
    // exactly while ckOLpro is checked. The band-mode handlers come with the
    // parameter editor; until then a change of ckNB or ckSSR does nothing more.
    void ckOLproClick();
    void ckNBClick();
    void ckSSRClick();

    // Commands of the side bar. They come with the adapter link, the
    // parameter commands and the firmware update; until then they do nothing.
    void imgReadClick();
    void img5Click();
    void imgOpenClick();
    void imgSaveClick();
    void vgcrnrbtnCornerButton9Click();
    void imgUPFClick();
    void tmr1Timer();
    void jv1Arrival(ps::link::HidDevice& device);
    void jv1DeviceUnplug(ps::link::HidDevice& device);

    // Links and the demonstration page.
    void img8Click();
    void cxhyprlnkdt1Click();
    void vgcrnrbtnCornerButton8Click();
    void cxpgcntrl2Change();
    void vgtrckbrTrackBar2Change();
    void vgnglbtnAngleButton1Change();
    void img2Click();
    void img2DblClick();
    void img7Click();
    void vgcmbtrckbrComboTrackBar1Change();
    void vgcrnrbtnCornerButton7MouseEnter();

    // ---- Front end of the link core ----
    ps::link::MessageLog& messageLog() { return *memoLog_; }
    ps::link::PollTimer& pollTimer();
    void showConnection(bool connected) override { ShowConnection(connected); }
    void setInfoLabel(ps::link::InfoLabel label, const std::string& text) override;

    // Replaces a label's caption and fits the label to it (labels size
    // themselves to their text).
    static void setCaption(QLabel* label, const QString& text);

    // How a window move is started and how a web address is opened; tests
    // replace them. The defaults ask the window system and the desktop.
    std::function<void()> startWindowMove;
    std::function<void(const QUrl&)> openUrl;

signals:
    // The window was closed (EXIT or the window system); the application ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createMainPage();
    void createPanel();
    void createSideBar();
    void createFamilyAPage();
    void createSparePages();
    void createFamilyBPage();
    void createDemonstrationPage();
    void createNonVisualComponents();
    void setTabOrders();
    void bindEvents();

    std::unique_ptr<MemoLog> memoLog_;
};

}  // namespace ps::app
