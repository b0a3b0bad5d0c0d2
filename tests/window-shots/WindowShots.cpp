// The application as it starts, with a preview controller that lists the
// files named on the command line, so that the space bar in the sidebar
// shows them in the preview panel: the subject of shoot.sh.
//
// Where no keys can be sent (Wayland), VANTORY_SHOTS_PREVIEW_AFTER_MS opens
// the preview panel that many milliseconds after the start. On a desktop of
// several screens (the offscreen platform's, say, with QT_SCREEN_SCALE_FACTORS),
// VANTORY_SHOTS_GRAB_DIR photographs the window as it paints itself on each
// screen in turn, as DIR/screen-N.png, and quits.

#include "app/AppLaunch.h"
#include "app/AppRegistration.h"
#include "platform/Application.h"
#include "platform/PreviewPanel.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace {

class FileListPreview : public PreviewPanelController, public PreviewPanelDataSource {
public:
    std::vector<QUrl> files;

    bool acceptsPreviewPanelControl(PreviewPanel*) override { return !files.empty(); }
    void beginPreviewPanelControl(PreviewPanel* panel) override
    {
        panel->setDataSource(this);
        panel->reloadData();
    }
    void endPreviewPanelControl(PreviewPanel* panel) override { panel->setDataSource(nullptr); }
    int numberOfPreviewItemsInPreviewPanel(PreviewPanel*) override { return int(files.size()); }
    QUrl previewItemAtIndex(PreviewPanel*, int index) override { return files[std::size_t(index)]; }
};

QWidget* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == QLatin1String("window"))
            return widget;
    }
    return nullptr;
}

// Puts the window on screen `index`, photographs it once it has painted
// there, then goes on to the next screen; quits after the last.
void grabOnScreen(const QString& folder, int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QWidget* window = mainWindow();
    if (index >= screens.size() || !window) {
        QCoreApplication::quit();
        return;
    }
    QScreen* screen = screens.at(index);
    window->windowHandle()->setScreen(screen);
    window->move(screen->availableGeometry().topLeft() + QPoint(40, 40));
    QTimer::singleShot(1500, window, [folder, index, window] {
        const QString path = QDir(folder).filePath(QStringLiteral("screen-%1.png").arg(index + 1));
        window->grab().save(path);
        grabOnScreen(folder, index + 1);
    });
}

} // namespace

int main(int argc, char** argv)
{
    static FileListPreview preview;
    for (int i = 1; i < argc; ++i)
        preview.files.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    return applicationMain(argc, argv, QString::fromLatin1(kMainInterfaceFile), registerApplicationClasses,
                           [](Application& application) {
                               attachApplicationDelegate(application);
                               PreviewPanel::setResponderChain(
                                   [] { return QList<PreviewPanelController*>{&preview}; });
                               bool ok = false;
                               const int previewAfter = qEnvironmentVariableIntValue("VANTORY_SHOTS_PREVIEW_AFTER_MS", &ok);
                               if (ok)
                                   QTimer::singleShot(previewAfter, [] { PreviewPanel::toggleSharedPreviewPanel(); });
                               const QString grabFolder = qEnvironmentVariable("VANTORY_SHOTS_GRAB_DIR");
                               if (!grabFolder.isEmpty())
                                   QTimer::singleShot(2000, [grabFolder] { grabOnScreen(grabFolder, 0); });
                           });
}
