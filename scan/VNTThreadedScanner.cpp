// The threaded scanner's public face (the walk is being written).
#include "scan/VNTThreadedScanner.h"

struct VNTScanState {
    std::shared_ptr<VNTFileContainer> root = VNTFileContainer::make();
    unsigned threads = 1;
};

VNTThreadedScanner::VNTThreadedScanner(unsigned threads) : state_(std::make_shared<VNTScanState>())
{
    state_->threads = threads ? threads : 1;
}
VNTThreadedScanner::~VNTThreadedScanner() = default;
std::shared_ptr<VNTFileContainer> VNTThreadedScanner::scanRootFolder(const std::string& path)
{
    state_->root->setItemName(path);
    return state_->root;
}
int32_t VNTThreadedScanner::scanThreadCount() const { return 0; }
bool VNTThreadedScanner::scanInProgress() const { return false; }
void VNTThreadedScanner::cancelScanInProgress() {}
bool VNTThreadedScanner::scanWasCancelled() const { return false; }
void VNTThreadedScanner::waitUntilFinished() {}
void VNTThreadedScanner::setCompletionHandler(std::function<void()>) {}
VNTScanProgress VNTThreadedScanner::progress() const { return {}; }
std::shared_ptr<VNTFileContainer> VNTThreadedScanner::rootContainer() const { return state_->root; }
void VNTThreadedScanner::setRootContainer(std::shared_ptr<VNTFileContainer> root) { state_->root = std::move(root); }
unsigned VNTThreadedScanner::workerCount() const { return state_->threads; }
