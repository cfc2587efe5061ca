/*
 * Keeps a tab bar across the top and a client widget below it that parents every page, and keeps
 * the tab bar and the active page in step both ways. A tab picked by the user reaches activate(),
 * which shows the new page, hides the old one, records active_ and sets the tab bar's index under
 * a signal blocker so the bar does not call activate() again. layoutParts() sizes the strip, the
 * client and every page at construction, on resize and when the strip is shown or hidden. It then
 * realigns each page's aligned children, since pages that are not shown get no resize events.
 */
#include "app/page_control.h"

#include <QTabBar>

#include "app/parent_alignment.h"

namespace ps::app {

PageControl::PageControl(QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), client_(new QWidget(this)) {
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { activate(index); });
    layoutParts();
}

QWidget* PageControl::addPage(const QString& objectName, const QString& caption) {
    auto* page = new QWidget(client_);
    page->setObjectName(objectName);
    // Sized to the client at once, so pictures aligned to the page get their final size before any
    // layout pass.
    page->setGeometry(client_->rect());
    pages_.push_back(page);
    {
        // The tab bar selects its first tab itself; the page follows below.
        const QSignalBlocker blocker(tabs_);
        tabs_->addTab(caption);
    }
    // active_ is set before setCurrentIndex, so a currentChanged reaching activate() finds the
    // index already active and returns. The first page stays shown; every later page starts
    // hidden.
    if (active_ < 0) {
        active_ = 0;
        tabs_->setCurrentIndex(0);
    } else {
        page->hide();
    }
    return page;
}

void PageControl::setTabVisible(QWidget* page, bool visible) {
    for (std::size_t index = 0; index < pages_.size(); ++index) {
        // Tabs and pages are appended together, so a page's index in pages_ is its tab index. A
        // page not in the control changes nothing.
        if (pages_[index] == page) tabs_->setTabVisible(static_cast<int>(index), visible);
    }
}

// active_ stays -1 until the first page is added.
QWidget* PageControl::activePage() const { return active_ >= 0 ? pages_[static_cast<std::size_t>(active_)] : nullptr; }

void PageControl::setActivePage(QWidget* page) {
    for (std::size_t index = 0; index < pages_.size(); ++index) {
        // A page not in the control does nothing, and the page already active is ignored by
        // activate().
        if (pages_[index] == page) activate(static_cast<int>(index));
    }
}

void PageControl::activate(int index) {
    // Rejecting the active index keeps activePageChanged to real changes only.
    if (index < 0 || index >= static_cast<int>(pages_.size()) || index == active_) return;
    pages_[static_cast<std::size_t>(index)]->show();
    if (active_ >= 0) pages_[static_cast<std::size_t>(active_)]->hide();
    active_ = index;
    {
        // Without the blocker, setCurrentIndex would emit currentChanged and come back into
        // activate().
        const QSignalBlocker blocker(tabs_);
        tabs_->setCurrentIndex(index);
    }
    emit activePageChanged(pages_[static_cast<std::size_t>(index)]);
}

void PageControl::setTabsVisible(bool visible) {
    tabsVisible_ = visible;
    layoutParts();
}

void PageControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void PageControl::layoutParts() {
    // A 300 by 200 control with the strip shown gives a tab bar of 300 by 24 and a client at y 24
    // of 300 by 176. With the strip hidden, the bar has zero height and the client fills the
    // control.
    const int stripHeight = tabsVisible_ ? kTabStripHeight : 0;
    tabs_->setVisible(tabsVisible_);
    tabs_->setGeometry(0, 0, width(), stripHeight);
    client_->setGeometry(0, stripHeight, width(), height() - stripHeight);
    for (QWidget* page : pages_) {
        page->setGeometry(client_->rect());
        realignChildren(page);
    }
}

}  // namespace ps::app
