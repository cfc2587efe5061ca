/*
 * Keeps a child laid out against its parent through an alignment object owned by the child. The
 * object watches the parent for resizes, sets the child's geometry, and then realigns the child's
 * own aligned children, so nested alignments follow. realignChildren() finds these objects among
 * the QObject children of each direct child widget, so a container can apply them by hand.
 */
#include "app/parent_alignment.h"

#include <QEvent>
#include <QWidget>

namespace ps::app {
namespace {

class ParentAlignment : public QObject {
public:
    ParentAlignment(QWidget* child, Alignment alignment)
        : QObject(child), child_(child), alignment_(alignment) {
        child_->parentWidget()->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == child_->parentWidget() && event->type() == QEvent::Resize) apply();
        // Returning false lets the parent handle its resize as usual.
        return false;
    }

    void apply() {
        const QWidget* parent = child_->parentWidget();
        switch (alignment_) {
        case Alignment::Client: child_->setGeometry(0, 0, parent->width(), parent->height()); break;
        case Alignment::Bottom:
            // A parent of 400 by 300 and a child 40 high give the geometry 0, 260, 400, 40.
            child_->setGeometry(0, parent->height() - child_->height(), parent->width(), child_->height());
            break;
        case Alignment::Top: child_->setGeometry(0, 0, parent->width(), child_->height()); break;
        }
        realignChildren(child_);
    }

private:
    QWidget* child_;
    Alignment alignment_;
};

}  // namespace

void alignToParent(QWidget* child, Alignment alignment) {
    // A child with no parent is never aligned.
    if (child->parentWidget() != nullptr) new ParentAlignment(child, alignment);
}

void realignChildren(QWidget* parent) {
    const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // Only one level is scanned here; deeper levels are reached through apply() calling
        // realignChildren() on each child.
        for (QObject* object : child->children()) {
            if (auto* alignment = dynamic_cast<ParentAlignment*>(object)) alignment->apply();
        }
    }
}

}  // namespace ps::app
