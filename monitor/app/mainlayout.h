#pragma once

#include <QObject>
#include <array>

class QMainWindow;
class ResultList;

// The main window's measures: the result list's place in the client area, and the window
// size and column widths in twips as the settings file keeps them. A size or width the user
// did not change is written back as it was read, so it survives load and save unchanged.
class MainLayout final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainLayout)

public:
    // Gives `list` its default column widths and follows the user's resizing of them.
    MainLayout(QMainWindow &window, ResultList &list);

    // The left edge of the result list and of the command buttons, in pixels.
    static int listLeftPixels(const QWidget &window);

    // The stored window size, where the window can take it.
    void loadWindowSize();
    // The stored column widths, where the columns take them.
    void loadColumnWidths();
    // Stores the size of a normal window and every column's width.
    void saveSizes() const;
    // Fills the client area with the result list, keeping the margins.
    void fitResultList();

    // Column widths in twips as last loaded or resized; columns from 1.
    double columnTwips(int column) const { return m_columnTwips[size_t(column - 1)]; }

private:
    void onSectionResized(int logical, int newSize);
    double twipsPerPixelX() const;
    double twipsPerPixelY() const;
    // A result-list column's design width in pixels.
    int defaultColumnPixels() const;

    QMainWindow &m_window;
    ResultList &m_list;
    std::array<double, 13> m_columnTwips{};
    double m_heightTwips = 0;
    double m_widthTwips = 0;
};
