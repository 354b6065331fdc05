#pragma once

#include <QTreeView>
#include <optional>
#include <vector>

class MonitorTable;
class MonitorTableModel;
class ProgramStarter;

// The result list LstResult: the report view of the monitor table with what the user
// does to it directly. A header click sorts by that column's text, a tick or a clear of
// a check box writes the server's InUse, a right-button release over a row asks for
// the server menu, a double-click or Enter asks for the server's details, and the
// console tests start on the current row.
class ResultList final : public QTreeView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultList)

public:
    ResultList(MonitorTable &table, MonitorTableModel &model, QWidget *parent = nullptr);

    void LstResult_ColumnClick(int columnPosition);
    void LstResult_ItemCheck(int position, bool ticked);
    void LstResult_DblClick();
    // `at` in the list's viewport.
    void LstResult_MouseUp(Qt::MouseButton button, const QPoint &at);

    void Menu_TelnetTest_Click();
    void Menu_PingTest_Click();

    // The row the commands act on: the current row; nullopt when there is none.
    std::optional<int> selectedPosition() const;

    // The sort column (1-based; 0 before the first header click and after a reload) and
    // its order.
    int sortColumn() const { return m_sortColumn; }
    bool sortDescending() const { return m_sortDescending; }

    void setProgramStarter(ProgramStarter &starter) { m_starter = &starter; }

    // Gives a column its design width, or the width its caption needs beside the sort
    // arrow where that is more; the column keeps following its caption (a new skin, a new
    // font) until it is resized otherwise.
    void showDefaultWidth(int logical, int designPixels);
    // Whether the column stands at the width showDefaultWidth gave it.
    bool showsDefaultWidth(int logical) const;
    // The width a column needs to show its whole caption and the sort arrow.
    int captionWidth(int logical) const;

signals:
    // The server menu, at a global position.
    void menuRequested(const QPoint &globalPos);
    // The details of the selected row; only sent when the list has rows.
    void detailRequested();
    // Rows have moved; their colours are to be repainted.
    void sorted();
    // A console test did not start; the reason is for the user.
    void consoleFailed(const QString &reason);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void requestMenuForCurrentRow();
    void forgetSort();
    void fitDefaultWidths();

    MonitorTable &m_table;
    ProgramStarter *m_starter = nullptr;
    // Before the first click no column is sorted, so a first click on any column,
    // the first one included, sorts ascending.
    int m_sortColumn = 0;
    bool m_sortDescending = false;
    // Per column: the design width given to showDefaultWidth (0: none) and the width shown
    // for it.
    std::vector<int> m_designWidths;
    std::vector<int> m_defaultWidths;
};
