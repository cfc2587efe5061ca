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
// The window owns its device backend (HID controller and pauses) and the
// device worker (app/device_worker.h), the thread that owns the core the
// window is the front end of and makes every exchange with the adapter. The
// window is the core's message log (the memo cxm1), link display (indicator,
// six information labels), poll timer (tmr1), editor page and DEFAULT button,
// file dialogs (dlgOpen1, dlgSave1) and confirmation dialog (Form2); the
// worker's calls to them arrive as queued calls on the GUI thread, in order.
// The editor widgets mirror the worker's editor model: after a job that
// changed it they are set from its copy with their signals blocked (only the
// controls whose values differ), and a user's change of a widget is posted
// to the model's setter. While a command runs the window keeps repainting,
// shows a busy cursor and refuses another command at once; the editor takes
// no edit then, so WRITE, SAVE and UPF work on the editor as it was when
// clicked. The worker is stopped before the backend goes, so the held adapter
// goes back to the controller before the controller ends.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "app/device_backend.h"
#include "app/device_worker.h"
#include "app/log_memo.h"
#include "firmware/confirmation.h"
#include "firmware/servo_programmer.h"
#include "link/adapter_access.h"
#include "link/front_end.h"
#include "link/hid_device.h"
#include "params/editor_state.h"
#include "params/params_front_end.h"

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
class HotplugWatcher;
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

class TForm1 : public QWidget,
               public ps::link::LinkDisplay,
               public ps::params::ParamsDisplay,
               public ps::params::FileChooser,
               public ps::firmware::ConfirmationDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 748;
    static constexpr int kHeight = 636;
    // The first line of the log after start.
    static constexpr const char* kVersionText = "V0.147";

    // The question EXIT and the window system's close ask while a firmware
    // update runs.
    static constexpr const char* kCloseDuringUpdateQuestion =
        "A firmware update is running. Closing now can leave the servo without working firmware. Close anyway?";

    // Builds the window in its design state, starts the device worker with
    // the core on `backend` and runs FormCreate. Nothing is exchanged yet:
    // the first look for devices runs once the window has painted its first
    // frame, or once the event loop runs when it is not shown (devices
    // present at start arrive then); on hardware a hotplug watcher looks
    // again whenever devices come or go. An exception from the HID library's
    // set-up or from FormCreate leaves the constructor (start-up shows it
    // and ends).
    explicit TForm1(std::unique_ptr<DeviceBackend> backend, QWidget* parent = nullptr);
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
    // Stops the device worker and destroys the core: the held adapter's
    // device object goes back to the controller, and the hotplug watcher
    // stops.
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

    // Track bar change handlers (a user's move): the bar's position goes to
    // the editor model, whose change handler rewrites the value label.
    void rztrAngleChange();
    void rztrNeutralChange();
    void rztrDampingChange();
    void rztrPWMChange();
    void rztrSensiChange();
    void rztrPPMChange();
    void rztr3Change();
    void rztr2Change();

    // Check box click handlers: the box's state goes to the editor model,
    // whose interlocks run (band modes rescale the angle and lock each
    // other out; ckOLpro enables the six overload spin edits).
    void ckOLproClick();
    void ckNBClick();
    void ckSSRClick();

    // Commands, run by the core on the device worker. A command clicked
    // while another runs is refused at once (it is not run later).
    void imgReadClick();                 // READ
    void img5Click();                    // WRITE
    void imgOpenClick();                 // OPEN
    void imgSaveClick();                 // SAVE
    void vgcrnrbtnCornerButton9Click();  // DEFAULT
    void imgUPFClick();                  // UPF
    void tmr1Timer();                    // servo poll (see DeviceWorker::tick)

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

    // Has the device worker look at the attached devices and report arrivals
    // and removals to the core (the hotplug watcher's and the first look's
    // handler).
    void refreshDevices();
    // Sets the editor widgets from `editor`, signals blocked: positions,
    // check and enabled states, the drop-down item, spin values (as the
    // program sets them, unlimited), value label texts, rztrPPM hidden.
    // Only controls whose shown value differs are touched.
    void showEditor(const ps::params::EditorState& editor);
    // The same with the worker's model as last reported.
    void showEditor();

    // ---- The core and what it runs on ----
    // The core on the device worker, for tests: look into it only while the
    // worker is idle (deviceWorker().idle()). Valid until FormDestroy.
    ps::firmware::ServoProgrammer& programmer() { return *worker_->core(); }
    DeviceWorker& deviceWorker() { return *worker_; }
    DeviceBackend& backend() { return *backend_; }
    // The hotplug watcher, or nullptr (simulated devices, or after FormDestroy).
    HotplugWatcher* hotplugWatcher() { return hotplug_.get(); }

    // ---- Front end of the core ----
    ps::link::MessageLog& messageLog() { return *memoLog_; }
    ps::link::PollTimer& pollTimer();
    void showConnection(bool connected) override { ShowConnection(connected); }
    void setInfoLabel(ps::link::InfoLabel label, const std::string& text) override;

    // cxpgcntrl1 shows cxtbsht1 (FamilyA) or cxtbsht4 (FamilyB).
    void showEditorPage(ps::params::EditorPage page) override;
    // vgcrnrbtnCornerButton9's own enabled state.
    void setDefaultEnabled(bool enabled) override;
    bool isDefaultEnabled() const override;

    // dlgOpen1 and dlgSave1 as modal file dialogs with their filters; the
    // open dialog selects entry `filterIndex` and takes names of files that
    // do not exist; the save dialog adds no extension and replaces an
    // existing file without asking. Paths are UTF-8. A chooser installed
    // with setFileChooser answers instead.
    std::optional<std::string> chooseOpenFile(int filterIndex) override;
    std::optional<std::string> chooseSaveFile() override;
    // Form2: the question in ilbl1, placed 170 right of and 200 below the
    // window's top left corner, shown modally; Yes when `confirmed` is
    // nonzero afterwards. No when Form2 does not exist. A dialog installed
    // with setConfirmationDialog answers instead.
    bool confirm(const std::string& question) override;

    // Replacements for the dialogs (tests); not owned, nullptr restores the
    // window's own. They must outlive their installation.
    void setFileChooser(ps::params::FileChooser* chooser) { fileChooser_ = chooser; }
    // A configuration (.svo) or firmware (.sfw) file opened from the desktop:
    // the next open dialog for its kind (OPEN's or UPF's) shows its folder
    // with it selected. Nothing is read before the user accepts the dialog.
    void offerFile(const QString& path) { offeredFile_ = path; }
    void setConfirmationDialog(ps::firmware::ConfirmationDialog* dialog) { confirmation_ = dialog; }

    // Replaces a label's caption and fits the label to it (labels size
    // themselves to their text).
    static void setCaption(QLabel* label, const QString& text);

    // How a window move is started and how a web address is opened; tests
    // replace them. The defaults move the window with the pointer until the
    // pressed button is released (moveWithPointer) and ask the desktop.
    std::function<void()> startWindowMove;
    std::function<void(const QUrl&)> openUrl;
    // Asks kCloseDuringUpdateQuestion; true closes. The default is a modal
    // message box with Yes and No, No the default answer.
    std::function<bool()> confirmCloseDuringUpdate;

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
    void collectEditorWidgets();
    void createCore();

    // Posts `work` to the device worker, unless a command runs (refused
    // with a beep) or FormDestroy has run.
    void runCommand(DeviceWorker::Job job, DeviceWorker::Work work);
    // A user's change of an editor widget, posted to the model's setter.
    // While a command runs the widget is set back instead.
    void editorChanged(std::function<void(ps::params::EditorState&)> change);
    // Busy cursor over the window while a command runs.
    void showCommandRunning(bool running);
    void trackBarMoved(ps::params::TrackBar bar);
    void checkBoxClicked(ps::params::CheckBox box);
    std::optional<std::string> runFileDialog(FileDialogSettings& settings, bool save);

    // The editor widgets by the model's component enumerations.
    std::array<TrackBar*, ps::params::kTrackBarCount> trackBars_{};
    std::array<QCheckBox*, ps::params::kCheckBoxCount> checkBoxes_{};
    std::array<SpinEdit*, ps::params::kSpinEditCount> spinEdits_{};
    std::array<QLabel*, ps::params::kValueLabelCount> valueLabels_{};

    std::unique_ptr<MemoLog> memoLog_;
    ps::params::FileChooser* fileChooser_ = nullptr;
    QString offeredFile_;
    ps::firmware::ConfirmationDialog* confirmation_ = nullptr;

    // Destroyed in reverse order: the worker with the core, then the
    // watcher, then the controller they used.
    std::unique_ptr<DeviceBackend> backend_;
    std::unique_ptr<HotplugWatcher> hotplug_;
    std::unique_ptr<DeviceWorker> worker_;
};

}  // namespace ps::app
