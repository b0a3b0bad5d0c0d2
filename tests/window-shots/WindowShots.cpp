// The application as it starts, with a preview controller that lists the
// files named on the command line, so that the space bar in the sidebar
// shows them in the preview panel: the subject of shoot.sh.

#include "app/AppLaunch.h"
#include "app/AppRegistration.h"
#include "platform/Application.h"
#include "platform/PreviewPanel.h"

#include <QUrl>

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

} // namespace

int main(int argc, char** argv)
{
    static FileListPreview preview;
    for (int i = 1; i < argc; ++i)
        preview.files.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    return applicationMain(argc, argv, QString::fromLatin1(kMainInterfaceFile), registerApplicationClasses,
                           [](Application& application) {
                               attachApplicationDelegate(application);
                               PreviewPanel::responderChain().setBase(
                                   [] { return QList<PreviewPanelController*>{&preview}; });
                           });
}
