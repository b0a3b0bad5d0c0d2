// Who is asked, in order, to control the preview panel when it comes to the
// front: the base chain (the main window controller first), with the
// controllers inserted since right after its first member, the latest first.
// Main thread only. The controllers are not owned: remove one before it goes.
#pragma once

#include "platform/PreviewPanelController.h"

#include <QList>

#include <functional>

class PreviewResponderChain {
public:
    // The base chain, asked afresh each time; empty means none.
    using Base = std::function<QList<PreviewPanelController*>()>;

    void setBase(Base base) { base_ = std::move(base); }
    // Puts `controller` right after the base chain's first member, ahead of
    // the controllers inserted before it; with an empty base it leads.
    void insertAfterFirst(PreviewPanelController* controller);
    void remove(PreviewPanelController* controller);
    // The chain as the panel asks it: the base chain's first member, the
    // inserted controllers, then the rest of the base chain, each once.
    QList<PreviewPanelController*> responders() const;

private:
    Base base_;
    QList<PreviewPanelController*> inserted_;
};
