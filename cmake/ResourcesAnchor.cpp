// Keeps the platform library non-empty; the interface files and images are
// added to it by qt_add_resources.
namespace vantory {
int resourcesAnchor();
int resourcesAnchor() { return 0; }
}
