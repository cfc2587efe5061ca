#pragma once
// A page control: a tab strip (24 pixels high) over a set of pages of which
// one, the active page, is shown. With the strip hidden, pages are switched
// by code only and each page begins at the top of the control and fills it.
// Pages are sized at once (not on the next layout pass), so the fixed layout
// holds before the window is first shown. The control owns its pages.

#include <vector>

#include <QWidget>

class QTabBar;

namespace ps::app {

class PageControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabStripHeight = 24;

    explicit PageControl(QWidget* parent = nullptr);

    // Appends a page named `objectName` whose tab reads `caption`. The first
    // page becomes the active one.
    QWidget* addPage(const QString& objectName, const QString& caption);
    // Hides or shows one page's tab (the page itself stays selectable by code).
    void setTabVisible(QWidget* page, bool visible);

    QWidget* activePage() const;
    // Shows `page` (one of this control's) and hides the others; emits
    // activePageChanged when the active page changes.
    void setActivePage(QWidget* page);

    bool tabsVisible() const { return tabsVisible_; }
    void setTabsVisible(bool visible);

    // Lays the tab strip and the pages out at the control's present size now;
    // a control not yet shown otherwise does so only when it shows.
    void layOutPages() { layoutParts(); }

signals:
    void activePageChanged(QWidget* page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    void activate(int index);

    QTabBar* tabs_;
    QWidget* client_;  // parent of the pages, below the strip
    std::vector<QWidget*> pages_;
    int active_ = -1;
    bool tabsVisible_ = true;
};

}  // namespace ps::app
