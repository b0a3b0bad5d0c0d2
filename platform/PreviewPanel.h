// The application's one preview panel: a window that shows the items its data
// source lists, one at a time (images scaled to fit, the start of text files,
// and a large icon with name, size, kind and date for anything else); the
// arrow keys page through them, Escape and the space bar close it.
// Main thread only, like every widget; the data source, delegate and
// controllers are not owned and must outlive their use by the panel.
#pragma once

#include "platform/PreviewPanelController.h"
#include "platform/PreviewPanelDataSource.h"
#include "platform/PreviewPanelDelegate.h"
#include "platform/PreviewResponderChain.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>

class PreviewContent;
class PreviewImageView;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

class PreviewPanel : public QWidget {
    Q_OBJECT

public:
    static bool sharedPreviewPanelExists();
    // The shared panel, made on the first call and kept for the process.
    static PreviewPanel* sharedPreviewPanel();
    // Closes the shared panel when it exists and is visible, otherwise makes
    // it (if need be) and brings it to the front as the key window.
    static void toggleSharedPreviewPanel();
    // The space bar's one rule, for every table and for the panel itself: a
    // press toggles the shared panel as above, its auto-repeats do nothing.
    // True for the space bar's presses and repeats, false for anything else.
    static bool handleSpaceBar(const QKeyEvent* event);
    // The controllers asked, in order, when the panel comes to the front:
    // the application's one chain, there before the panel is (its base chain
    // is set on it directly).
    static PreviewResponderChain& responderChain();
    // Puts a controller into the chain (PreviewResponderChain::insertAfterFirst)
    // and takes one out; a visible panel asks the chain again, and a
    // controller taken out loses the panel. Not owned: remove it before it goes.
    static void insertResponderAfterFirst(PreviewPanelController* controller);
    static void removeResponder(PreviewPanelController* controller);
    // The chain as the panel asks it.
    static QList<PreviewPanelController*> responders();

    ~PreviewPanel() override;

    // isVisible() is QWidget's.
    void makeKeyWindow();
    // Shows the panel, raises it and gives it the keyboard, after asking the
    // responder chain for a controller.
    void makeKeyAndOrderFront();
    // Hides the panel; the current controller's control ends.
    void orderOut();

    int currentPreviewItemIndex() const { return index_; }
    void setCurrentPreviewItemIndex(int index);
    // Asks the data source again for the items and shows the current one.
    void reloadData();
    // The item shown last; empty when there is none. Its path as bytes, when
    // the data source gave the item that way (else empty).
    QUrl currentPreviewItem() const { return shownItem_; }
    const std::string& currentPreviewItemPath() const { return shownPath_; }

    PreviewPanelDataSource* dataSource() const { return dataSource_; }
    void setDataSource(PreviewPanelDataSource* dataSource);
    PreviewPanelDelegate* delegate() const { return delegate_; }
    void setDelegate(PreviewPanelDelegate* delegate);

    PreviewPanelController* currentController() const { return controller_; }
    // Hands control to the first controller of the chain that accepts, ending
    // the previous one's if it changes.
    void updateController();

signals:
    // After the panel has shown a new item (or none).
    void currentPreviewItemChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    PreviewPanel();

    void scheduleRefresh();
    void refreshNow();
    void page(int step);
    int itemCount() const;
    void showContent(const PreviewContent& content);
    void showInfo(const PreviewContent& content);
    void fitName();
    void endControl();
    QSize imageBound() const;


    PreviewPanelDataSource* dataSource_ = nullptr;
    PreviewPanelDelegate* delegate_ = nullptr;
    PreviewPanelController* controller_ = nullptr;
    int index_ = 0;
    QUrl shownItem_;
    std::string shownPath_;
    QString shownName_;
    bool refreshPending_ = false;
    bool placed_ = false;

    QStackedWidget* stack_ = nullptr;
    QLabel* emptyPage_ = nullptr;
    PreviewImageView* imagePage_ = nullptr;
    QWidget* textPage_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
    QLabel* textNote_ = nullptr;
    QWidget* infoPage_ = nullptr;
    QLabel* infoIcon_ = nullptr;
    QLabel* infoName_ = nullptr;
    QLabel* infoKind_ = nullptr;
    QLabel* infoSize_ = nullptr;
    QLabel* infoDate_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* counter_ = nullptr;
};
