// The map of a level: layout plus shading of the top level of a large tree
// (scanned from disk, and a tree of the same size made in memory), the
// labels, the hand-off of the finished image on the main thread, and 60
// resize steps with the longest main-thread stall and the time from the
// last resize to the new map. Run on the offscreen platform.
//
//   treemap_bench [--tree DIR]... [--synthetic FILES] [--runs N]

#include "controls/TALVENTreemapRenderer.h"
#include "controls/TALVENTreemapView.h"
#include "scan/VNTFileContainer.h"
#include "scan/VNTThreadedScanner.h"
#include "scan/VNTTreemapLayout.h"
#include "scan/VNTTreemapShading.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Counts files and folders below the root, not the root itself. The explicit stack keeps a deep
// tree from using up the call stack.
uint64_t countEntries(const VNTFileContainer& root)
{
    uint64_t count = 0;
    std::vector<const VNTFileContainer*> stack{&root};
    while (!stack.empty()) {
        const VNTFileContainer* folder = stack.back();
        stack.pop_back();
        for (const VNTFileItem* child : folder->subitems()) {
            ++count;
            if (const VNTFileContainer* sub = child->asContainer())
                stack.push_back(sub);
        }
    }
    return count;
}

// A home-folder shape in memory: `files` files in files/12.5 folders, 13
// first-level folders of Pareto-skewed weights (the largest takes most),
// depth up to 14, a few folders of 20,000 files, sizes spread over ten
// orders of magnitude.
std::shared_ptr<VNTFileContainer> syntheticTree(uint64_t files)
{
    // A fixed seed, so repeated runs of one build measure the same tree.
    std::mt19937_64 random(1);
    auto root = VNTFileContainer::make("/synthetic", 0);
    // The median of this distribution is e^8.5, about 4,900 bytes; the wide sigma of 2.6 makes the
    // few very large files.
    std::lognormal_distribution<double> sizeOf(8.5, 2.6);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The division comes first and is whole: 5,000,000 files give 400,000 folders, and fewer than
    // 25 files give none, which puts every file in the root.
    const uint64_t folders = files / 25 * 2;
    // A folder still to be filled, with the numbers of files and folders to spread below it; the
    // folder itself is not counted in them.
    struct Job {
        VNTFileContainer* folder;
        uint64_t files;
        uint64_t folders;
        int depth;
    };
    std::vector<Job> jobs{{root.get(), files, folders, 0}};
    uint64_t big = 5;
    auto name = [&](const char* prefix, uint64_t i) { return std::string(prefix) + std::to_string(i) + "_" +
                                                             std::to_string(random() % 100000); };
    while (!jobs.empty()) {
        Job job = jobs.back();
        jobs.pop_back();
        // A folder with no folders left to hand out, or at depth 14, takes all its files; others
        // keep a tenth and pass the rest down. With 5,000,000 files the root itself holds 500,000.
        uint64_t here = job.folders == 0 || job.depth >= 14 ? job.files : job.files / 10;
        // At most five folders at depth 3 get 20,000 files of their own in place of that share,
        // for levels with very many direct children.
        if (big > 0 && job.depth == 3 && job.files > 40000) {
            here = 20000;
            --big;
        }
        static const char* kExtensions[] = {".jpg", ".mkv", ".mp3", ".tar.gz", ".pdf", ".cpp", ".so", ".iso", ""};
        // Room for the files and for up to 13 sub-folders, the most that one folder gets below.
        job.folder->reserveSubitems(here + std::min<uint64_t>(job.folders, 13));
        for (uint64_t i = 0; i < here; ++i)
            job.folder->appendItem(name("file", i) + kExtensions[random() % 9],
                                   uint64_t(std::min(1e12, sizeOf(random))));
        uint64_t restFiles = job.files - here;
        // Nothing is left to pass down from a folder that took all its files.
        if (job.folders == 0 || job.depth >= 14)
            continue;
        const uint64_t count = job.depth == 0 ? 13 : std::min<uint64_t>(job.folders, 1 + random() % 12);
        uint64_t restFolders = job.folders - count;
        std::vector<double> weights(count);
        double sum = 0;
        // Pareto weights by inverse transform. `unit` stays below 1, so the base is never 0 and
        // the weight is at least 1: a draw of 0 gives 1, a draw of 0.9 about 6.8.
        for (double& w : weights)
            sum += w = std::pow(1.0 - unit(random), -1.0 / 1.2);
        for (uint64_t i = 0; i < count; ++i) {
            const double share = weights[i] / sum;
            // Each share is taken of what the earlier folders left, not of the whole, and the last
            // folder takes the remainder, so truncation loses nothing. With 100 files and shares
            // of 0.5, 0.25 and 0.25 the folders get 50, 12 and 38.
            const uint64_t f = i + 1 == count ? restFiles : uint64_t(double(restFiles) * share);
            const uint64_t d = i + 1 == count ? restFolders : uint64_t(double(restFolders) * share);
            restFiles -= f;
            restFolders -= d;
            jobs.push_back({job.folder->appendContainer(name("dir", i), 0), f, d, job.depth + 1});
        }
    }
    // The folders were appended with size 0, so the sums are asked for once, when the whole tree
    // is there.
    root->valueOfSubitems();
    return root;
}

struct Figures {
    double layoutMs = 0, shadingMs = 0, labelsMs = 0, totalMs = 0;
    std::size_t tiles = 0;
};

// Answers one whole run, the middle one by total time, so its stage times belong together; they
// are not medians of each stage. An even number of runs gives the upper of the middle two. There
// must be at least one run, which main sees to.
Figures median(std::vector<Figures> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Figures& a, const Figures& b) { return a.totalMs < b.totalMs; });
    return runs[runs.size() / 2];
}

// Renders on the calling thread, without a widget. The total is measured from outside while the
// stages come from the frame's own counters, so the total can exceed their sum.
Figures renderOnce(const std::shared_ptr<VNTFileContainer>& root, QSize size, const QFont& font)
{
    TALVENTreemapRequest request;
    request.level = root;
    request.devicePixels = size;
    request.font = font;
    request.headerColour = QColor(0xd6, 0xd6, 0xd6);
    request.headerTextColour = Qt::black;
    // The clock starts after the request is filled in, so only the render is timed.
    const Clock::time_point start = Clock::now();
    TALVENTreemapFrame frame = TALVENTreemapRenderer::render(request);
    Figures f;
    f.totalMs = msSince(start);
    f.layoutMs = double(frame.layoutMicroseconds) / 1000;
    f.shadingMs = double(frame.shadingMicroseconds) / 1000;
    f.labelsMs = double(frame.labelMicroseconds) / 1000;
    f.tiles = frame.layout->tiles().size();
    return f;
}

// What a map that visits every entry (no culling, one thread, as a treemap
// built over the whole tree after the scan does) pays at the least: one walk
// reading every entry's size.
double everyEntryWalkMs(const VNTFileContainer& root)
{
    const Clock::time_point start = Clock::now();
    uint64_t sum = 0;
    std::vector<const VNTFileContainer*> stack{&root};
    while (!stack.empty()) {
        const VNTFileContainer* folder = stack.back();
        stack.pop_back();
        for (const VNTFileItem* child : folder->subitems()) {
            if (child->isContainer()) {
                const auto* sub = static_cast<const VNTFileContainer*>(child);
                sum += sub->itemSize();
                stack.push_back(sub);
            } else {
                sum += child->itemSize();
            }
        }
    }
    const double ms = msSince(start);
    // Using the sum keeps the optimiser from dropping the walk. The time was taken before, so a
    // print here would not count.
    if (sum == 1)
        std::printf(" ");
    return ms;
}

// Compares the full render at three sizes first, then shading and layout with one thread at a
// single size. The bare walk is timed up front and printed last, as the yardstick for the culled
// layout.
void measureRenders(const char* label, const std::shared_ptr<VNTFileContainer>& root, int runs)
{
    const QFont font = QApplication::font();
    double walk = 1e9;
    for (int i = 0; i < 3; ++i)
        walk = std::min(walk, everyEntryWalkMs(*root));
    for (QSize size : {QSize(1600, 1000), QSize(1280, 800), QSize(2560, 1600)}) {
        std::vector<Figures> all;
        for (int i = 0; i < runs; ++i)
            all.push_back(renderOnce(root, size, font));
        const Figures m = median(all);
        // The best layout plus shading may come from another run than the median, which was picked
        // by total time.
        double best = 1e9;
        for (const Figures& f : all)
            best = std::min(best, f.layoutMs + f.shadingMs);
        // The budget figures are fractions of 16 ms: 8 ms prints as 0.50, and anything above 1.00
        // is over.
        const double layoutAndShading = m.layoutMs + m.shadingMs;
        std::printf("%-10s %4dx%-4d  layout %6.2f ms  shading %6.2f ms  = %6.2f ms median, %6.2f ms best"
                    " (%.2f, %.2f of the 16 ms budget)  labels %6.2f ms  whole render %6.2f ms  tiles %7zu"
                    " (%6.1f KB)\n",
                    label, size.width(), size.height(), m.layoutMs, m.shadingMs, layoutAndShading, best,
                    layoutAndShading / 16.0, best / 16.0, m.labelsMs, m.totalMs, m.tiles,
                    double(m.tiles * sizeof(VNTTreemapTile)) / 1024);
    }
    // The shading alone on one thread, to show what the cores bring.
    VNTTreemapLayout layout;
    layout.layOut(*root, {.width = 1600, .height = 1000, .headerHeight = 17});
    // The buffer must match the layout's 1600x1000, with 1600 as the row length given to shade.
    // The vector fills it with zeros before the clock starts, so the first shading does not pay
    // for touching fresh memory.
    std::vector<uint32_t> pixels(1600 * 1000);
    const auto palette = VNTTreemapShading::defaultPalette();
    Clock::time_point start = Clock::now();
    // The last argument is the number of threads; the 0 in the second call stands for all cores.
    VNTTreemapShading::shade(layout, palette, pixels.data(), 1600, 1);
    const double one = msSince(start);
    start = Clock::now();
    VNTTreemapShading::shade(layout, palette, pixels.data(), 1600, 0);
    const double all = msSince(start);
    std::printf("%-10s 1600x1000  shading on 1 thread %.2f ms, on all cores %.2f ms (%.1fx)\n", label, one, all,
                one / all);
    Clock::time_point laid = Clock::now();
    // Lays out the same object again, which is why it comes after both shadings have read the
    // first layout.
    layout.layOut(*root, {.width = 1600, .height = 1000, .headerHeight = 17, .threads = 1});
    const double oneThread = msSince(laid);
    std::printf("%-10s 1600x1000  layout on 1 thread %.2f ms for %zu tiles; a bare walk over all %llu entries"
                " %.2f ms (a map without culling pays that walk plus a tile, a layout step and its pixels for each"
                " entry)\n",
                label, oneThread, layout.tiles().size(), static_cast<unsigned long long>(countEntries(*root)), walk);
}

// Processes events until `done`, and answers the longest single pass of the
// event loop: what the main thread was kept busy for at a stretch.
double longestStall(const std::function<bool()>& done, int timeoutMs, double* waited = nullptr)
{
    double longest = 0;
    const Clock::time_point begin = Clock::now();
    // `done` is asked before each pass, so a condition that already holds gives 0 without handling
    // any events. A timeout also ends the loop, and the return value does not tell the two apart.
    while (!done() && msSince(begin) < timeoutMs) {
        const Clock::time_point start = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, msSince(start));
        // The pause lies outside the timed pass, so it does not count as a stall, and it leaves
        // the processor to the render threads.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (waited)
        *waited = msSince(begin);
    return longest;
}

void measureWidget(const char* label, const std::shared_ptr<VNTFileContainer>& root)
{
    TALVENTreemapView view;
    view.resize(1600, 1000 + 30);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        std::printf("%-10s the window was not exposed\n", label);
    // A render started by showing the empty view has to end first, or its frame could be taken for
    // the one of the level set below.
    longestStall([&] { return !view.isRendering(); }, 5000);

    // Read before setLevel, so that even a frame shown during the call counts as the new one.
    const int before = view.framesShown();
    const Clock::time_point asked = Clock::now();
    view.setLevel(root, QStringLiteral("/"));
    const double setLevelMs = msSince(asked);
    double waited = 0;
    // `waited` starts after setLevel has returned, so the time printed for the map on screen does
    // not include setLevelMs.
    const double handOff = longestStall([&] { return view.framesShown() > before; }, 10000, &waited);
    std::printf("%-10s hand-off: setLevel %.3f ms on the main thread; longest main-thread step until the map was"
                " painted %.3f ms (%.2f of the 2 ms budget); map on screen after %.1f ms\n",
                label, setLevelMs, handOff, handOff / 2.0, waited);

    // 60 resize steps of a window being dragged, one every 16 ms.
    Clock::time_point lastResize = Clock::now();
    Clock::time_point lastShown = lastResize;
    // Every shown frame moves lastShown on, so at the end it holds the moment of the last one.
    QObject::connect(&view, &TALVENTreemapView::frameShown, [&] { lastShown = Clock::now(); });
    double longest = 0;
    for (int step = 0; step < 60; ++step) {
        const Clock::time_point start = Clock::now();
        lastResize = start;
        // The map shrinks at each step, down to 1128x735 at step 59, so no step repeats a size
        // already rendered.
        view.resize(1600 - step * 8, 1030 - step * 5);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // repaint paints at once instead of posting an event, which puts the cost of painting into
        // this step's time.
        view.repaint();
        longest = std::max(longest, msSince(start));
        const Clock::time_point idle = Clock::now();
        // Stands in for the time between two drag events. Finished frames arrive here, so these
        // passes are timed as well and can set the longest stall.
        while (msSince(idle) < 16) {
            const Clock::time_point s = Clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, msSince(s));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    // Waits until the frame shown fits the final size and no render is running; before that
    // lastShown may belong to an earlier size.
    const double tail = longestStall([&] { return view.frameFitsSize() && !view.isRendering(); }, 10000);
    // Taken from the signal rather than from the end of the wait, so the pauses between polls do
    // not add to it.
    const double settle = std::chrono::duration<double, std::milli>(lastShown - lastResize).count();
    std::printf("%-10s resize: 60 steps, longest main-thread stall %.2f ms (%.2f of 16 ms); new map %.1f ms after"
                " the last resize (%.2f of 50 ms), longest stall meanwhile %.2f ms\n",
                label, std::max(longest, tail), std::max(longest, tail) / 16.0, settle, settle / 50.0, tail);
}

} // namespace

int main(int argc, char** argv)
{
    // Made before the arguments are read, because QApplication takes the options meant for Qt out
    // of argc and argv.
    QApplication app(argc, argv);
    std::vector<std::string> trees;
    uint64_t synthetic = 5000000;
    uint64_t small = 1000000;
    int runs = 9;
    // An option without its value and an unknown argument are passed over silently. Runs are held
    // to at least 1, since the median needs one.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--tree") && i + 1 < argc)
            trees.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--synthetic") && i + 1 < argc)
            synthetic = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    // The figures of threads depend on what else the machine runs.
    if (FILE* load = std::fopen("/proc/loadavg", "r")) {
        char text[128] = {};
        if (std::fgets(text, sizeof text, load))
            std::printf("load average at the start: %s", text);
        std::fclose(load);
    }

    // The counting walk also reads through the whole tree before anything is timed, and the widget
    // is measured after the plain renders.
    auto run = [&](const char* label, const std::shared_ptr<VNTFileContainer>& root) {
        std::printf("%-10s %llu entries, total %llu bytes\n", label, static_cast<unsigned long long>(countEntries(*root)),
                    static_cast<unsigned long long>(root->valueOfSubitems()));
        measureRenders(label, root, runs);
        measureWidget(label, root);
    };
    for (const std::string& path : trees) {
        Clock::time_point start = Clock::now();
        VNTThreadedScanner scanner;
        auto root = scanner.scanRootFolder(path);
        // The tree is read only after the scanner has finished; until then its threads may still
        // be adding to it.
        scanner.waitUntilFinished();
        std::printf("scanned %s in %.0f ms\n", path.c_str(), msSince(start));
        run("disk", root);
    }
    // The second size is fixed, so runs with different --synthetic values still share one
    // comparable row. Each tree goes out of scope before the next one is made, which keeps the two
    // from being in memory together.
    for (uint64_t files : {synthetic, small}) {
        Clock::time_point start = Clock::now();
        auto root = syntheticTree(files);
        std::printf("synthetic tree of %llu files made in %.0f ms\n", static_cast<unsigned long long>(files), msSince(start));
        run(files == synthetic ? "memory" : "memory-1M", root);
    }
    std::printf("peers: none of du, ncdu and gdu draws a map; QDirStat builds its treemap on the main thread once"
                " the scan has finished (not installed here to measure)\n");
    return 0;
}
