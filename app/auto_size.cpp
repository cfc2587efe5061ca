#include "app/auto_size.h"

#include <QEvent>
#include <QLabel>

namespace ps::app {
namespace {

// Sizes its label the next time the label is shown.
class SizeWhenShown : public QObject {
public:
    explicit SizeWhenShown(QLabel* label) : QObject(label) { label->installEventFilter(this); }

    void arm() { armed_ = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // ShowToParent comes as soon as the label is no longer hidden, even
        // where its parent is not on the screen yet.
        if (event->type() == QEvent::ShowToParent && armed_) {
            armed_ = false;
            static_cast<QLabel*>(watched)->adjustSize();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool armed_ = false;
};

}  // namespace

void autoSize(QLabel* label) {
    // Hidden here means hidden by the window: a label that only waits for
    // its page or window to show is sized now, so that its size holds
    // whenever anyone asks.
    if (!label->isHidden()) {
        label->adjustSize();
        return;
    }
    auto* later = label->findChild<SizeWhenShown*>(QString(), Qt::FindDirectChildrenOnly);
    if (later == nullptr) later = new SizeWhenShown(label);
    later->arm();
}

}  // namespace ps::app
