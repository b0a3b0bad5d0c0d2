// The mix-in an object inherits to hear that an interface file it owns, or
// that made it, has finished loading. Main thread only.
#pragma once

// The loader calls awakeFromNib() after every successful load, once all
// outlets are filled and all actions connected: on each object the file made
// that is a NibOwner (in file order), then on the owner. An owner that loads
// several files (its own view, its table cells, a sheet) hears it once per
// load, so one-time set-up belongs behind a first-run flag.
class NibOwner {
public:
    virtual ~NibOwner();
    virtual void awakeFromNib() {}
};
