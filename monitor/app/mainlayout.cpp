#include "app/mainlayout.h"

#include "config/settings.h"
#include "config/twips.h"
#include "table/columns.h"
#include "ui/resultlist/resultlist.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QStatusBar>
#include <cmath>

namespace {

// The result list's place in the window, in twips: left and top edges, and the room
// kept free on the right and below it.
constexpr double listLeftTwips = 120;
constexpr double listTopTwips = 1080;
constexpr double listRightMarginTwips = 200;
constexpr double listBottomMarginTwips = 300;

} // namespace

MainLayout::MainLayout(QMainWindow &window, ResultList &list)
    : m_window(window)
    , m_list(list)
{
    m_columnTwips.fill(SettingsKey::DefaultColumnTwips);
    connect(list.header(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) { onSectionResized(logical, newSize); });
    for (int i = 0; i < MonitorColumnCount; ++i)
        list.showDefaultWidth(i, defaultColumnPixels());
}

int MainLayout::listLeftPixels(const QWidget &window)
{
    return int(std::lround(listLeftTwips / TwipsPerPixel(window.logicalDpiX())));
}

void MainLayout::onSectionResized(int logical, int newSize)
{
    if (logical < 0 || logical >= int(m_columnTwips.size()))
        return;
    // Keep the stored twips while the pixel width still matches them, so a width survives
    // load and save unchanged. A column at its default width (grown where its caption
    // needs more) stores the design width.
    const double tpp = twipsPerPixelX();
    if (m_list.showsDefaultWidth(logical))
        m_columnTwips[size_t(logical)] = SettingsKey::DefaultColumnTwips;
    else if (std::lround(m_columnTwips[size_t(logical)] / tpp) != newSize)
        m_columnTwips[size_t(logical)] = newSize * tpp;
}

double MainLayout::twipsPerPixelX() const
{
    return TwipsPerPixel(m_window.logicalDpiX());
}

double MainLayout::twipsPerPixelY() const
{
    return TwipsPerPixel(m_window.logicalDpiY());
}

int MainLayout::defaultColumnPixels() const
{
    return TwipsToPixels(SettingsKey::DefaultColumnTwips, twipsPerPixelX());
}

void MainLayout::loadWindowSize()
{
    const double tppX = twipsPerPixelX();
    const double tppY = twipsPerPixelY();
    // A size the window cannot take (0 from an empty or non-numeric value, anything below
    // its minimum) is refused: the window keeps its size and exit stores the real one.
    if (const auto h = ReadMainHeightTwips(tppY);
        h && TwipsToPixels(*h, tppY) >= m_window.minimumHeight()) {
        m_heightTwips = *h;
        m_window.resize(m_window.width(), TwipsToPixels(*h, tppY));
    }
    if (const auto w = ReadMainWidthTwips(tppX);
        w && TwipsToPixels(*w, tppX) >= m_window.minimumWidth()) {
        m_widthTwips = *w;
        m_window.resize(TwipsToPixels(*w, tppX), m_window.height());
    }
}

void MainLayout::loadColumnWidths()
{
    const double tppX = twipsPerPixelX();
    for (int i = 1; i <= MonitorColumnCount; ++i) {
        const auto twips = ReadColumnTwips(i);
        if (!twips)
            continue;
        // The design width, as every earlier exit stored it, is the default: shown
        // grown where the caption needs more.
        if (*twips == SettingsKey::DefaultColumnTwips) {
            m_list.showDefaultWidth(i - 1, defaultColumnPixels());
            m_columnTwips[size_t(i - 1)] = *twips;
            continue;
        }
        // The header refuses some widths (a negative one): only a width the column
        // really takes is kept for the exit to store.
        const int pixels = TwipsToPixels(*twips, tppX);
        m_list.header()->resizeSection(i - 1, pixels);
        if (m_list.header()->sectionSize(i - 1) == pixels)
            m_columnTwips[size_t(i - 1)] = *twips;
    }
}

void MainLayout::saveSizes() const
{
    const Qt::WindowStates state = m_window.windowState();
    if (!(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const double tppY = twipsPerPixelY();
        const double tppX = twipsPerPixelX();
        const int height = m_window.height();
        const int width = m_window.width();
        const double h =
            TwipsToPixels(m_heightTwips, tppY) == height ? m_heightTwips : height * tppY;
        const double w = TwipsToPixels(m_widthTwips, tppX) == width ? m_widthTwips : width * tppX;
        WriteMainSizeTwips(h, w);
    }
    for (int i = 1; i <= MonitorColumnCount; ++i)
        WriteColumnTwips(i, m_columnTwips[size_t(i - 1)]);
}

void MainLayout::fitResultList()
{
    const double tppX = twipsPerPixelX();
    const double tppY = twipsPerPixelY();
    const int left = int(std::lround(listLeftTwips / tppX));
    const int top = int(std::lround(listTopTwips / tppY));
    const int clientWidth = m_window.centralWidget()->width();
    const int clientHeight = m_window.centralWidget()->height() + m_window.statusBar()->height();
    const int w = clientWidth - int(std::lround(listRightMarginTwips / tppX));
    const int h = clientHeight - top - int(std::lround(listBottomMarginTwips / tppY));
    if (w <= 0 || h <= 0)
        return; // too small: the list keeps its previous size
    m_list.setGeometry(left, top, w, h);
}
