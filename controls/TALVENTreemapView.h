// The map of a level: a shaded, squarified treemap drawn at device pixels,
// with a legend of the colours under it. Each entry of the level is a tile;
// a folder holds its own entries' tiles. Hovering tells the path, size and
// share; a click selects an entry of the level, a double click (or Return)
// asks to open a folder, Space to preview a file; the arrow keys move between
// neighbouring entries.
//
// Threading: main thread only. The layout, shading and labels are drawn on a
// background thread (TALVENTreemapRenderer); a newer level, size or font
// cancels a render still running. Until the new image arrives the old one
// is shown, scaled to the new size.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/TALVENTreemapRenderer.h"

class VNTFileContainer;

class TALVENTreemapView : public QWidget {
    Q_OBJECT

public:
    explicit TALVENTreemapView(QWidget* parent = nullptr);
    ~TALVENTreemapView() override;

    // The level to show; null shows "Nothing to show". `levelPath` begins
    // the paths of the tooltips. The level shares its tree's ownership.
    void setLevel(std::shared_ptr<const VNTFileContainer> level, const QString& levelPath);
    std::shared_ptr<const VNTFileContainer> level() const { return level_; }
    const QString& levelPath() const { return levelPath_; }

    // The entry of the level outlined on the map (the table's selection), by
    // its name's bytes; empty for none. Emits nothing.
    void setSelectedName(const std::string& name);
    const std::string& selectedName() const { return selectedName_; }

    // What is on screen: the last finished render.
    const TALVENTreemapFrame& frame() const { return frame_; }
    // True while a render for the current level and size is running.
    bool isRendering() const { return rendering_; }
    // How many renders have been put on screen so far.
    int framesShown() const { return framesShown_; }
    // True when the image on screen was made for the map's present size.
    bool frameFitsSize() const;

    // The map's part of the view (above the legend), in widget coordinates.
    QRect mapRect() const;

    // The level's largest entries on the map, largest first, as assistive
    // technology reads them.
    struct Entry {
        std::string name; // the bytes
        QString text;     // "name, size, share"
        QRect rect;       // in widget coordinates
        bool isFolder = false;
    };
    QVector<Entry> largestEntries(int count) const;
    static constexpr int kAccessibleEntries = 20;

    static QString nothingToShowText();
    // The tooltip of the tile at that point of the view; empty outside tiles.
    QString toolTipAt(const QPoint& position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click or an arrow key chose this entry of the level.
    void entrySelected(const QByteArray& name);
    // A double click or Return on a folder of the level (or inside one).
    void entryActivated(const QByteArray& name);
    // Space on a file of the level.
    void previewRequested(const QByteArray& name);
    // A finished render has just been put on screen.
    void frameShown();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void requestRender();
    void install(TALVENTreemapFrame frame, uint64_t generation);
    QSize wantedDevicePixels() const;
    int legendHeight() const;
    void paintLegend(QPainter& painter) const;
    // The frame's tile under a point of the view, or kNoTile.
    uint32_t tileAt(const QPoint& position) const;
    // A tile's rectangle in widget coordinates (the image may be scaled).
    QRect widgetRectOf(const VNTTreemapTile& tile) const;
    uint32_t selectedTile() const;
    void select(uint32_t levelTile);
    QString pathOf(uint32_t tile) const;

    std::shared_ptr<const VNTFileContainer> level_;
    QString levelPath_;
    std::string selectedName_;
    TALVENTreemapFrame frame_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    uint64_t generation_ = 0;
    bool rendering_ = false;
    int framesShown_ = 0;
};
