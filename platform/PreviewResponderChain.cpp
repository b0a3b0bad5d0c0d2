// The preview panel's responder chain: a base chain and the controllers
// inserted after its first member.

#include "platform/PreviewResponderChain.h"

// Insertion and removal only edit a list of pointers; merging with the base chain happens anew in
// each responders() call.
void PreviewResponderChain::insertAfterFirst(PreviewPanelController* controller)
{
    if (!controller)
        return;
    // Inserting a controller again moves it to the front instead of listing it twice.
    inserted_.removeAll(controller);
    inserted_.prepend(controller);
}

void PreviewResponderChain::remove(PreviewPanelController* controller)
{
    inserted_.removeAll(controller);
}

QList<PreviewPanelController*> PreviewResponderChain::responders() const
{
    QList<PreviewPanelController*> chain;
    if (base_)
        chain = base_();
    if (inserted_.isEmpty())
        return chain;
    QList<PreviewPanelController*> all;
    all.reserve(chain.size() + inserted_.size());
    if (!chain.isEmpty())
        all.append(chain.first());
    // One also in the base keeps its base place: base A, B with inserted B, C gives A, C, B.
    for (PreviewPanelController* controller : inserted_)
        if (!chain.contains(controller))
            all.append(controller);
    for (qsizetype i = 1; i < chain.size(); ++i)
        all.append(chain[i]);
    return all;
}
