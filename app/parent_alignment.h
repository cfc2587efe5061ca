#pragma once
// Keeps a child aligned to its parent: filling it, or along its bottom or top
// edge at the child's own height. A page grows when its control's tab strip
// is hidden, and its aligned pictures follow.
//
// Qt delivers resize events of a hidden widget only when it is shown, so a
// container that resizes pages before they are shown calls realignChildren().

#include <QObject>

class QWidget;

namespace ps::app {

enum class Alignment { Client, Bottom, Top };

// Aligns `child` now and after every resize of its parent. The alignment
// object is owned by `child`.
void alignToParent(QWidget* child, Alignment alignment);

// Aligns again every aligned child of `parent`, and theirs in turn.
void realignChildren(QWidget* parent);

}  // namespace ps::app
