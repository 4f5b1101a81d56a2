#include "ui/FontStore.h"

#include "ui/EmbeddedResources.h"

#include <atomic>

namespace
{
// The process-wide holder. The pointer is read without the lock on the common path; building and
// releasing happen under the (recursive, priority-inheriting) lock. The flag marks a build in
// progress so a request made from inside it returns nullptr instead of building a second store.
std::atomic<FontStore*> storeInstance { nullptr };
bool storeBeingBuilt = false;

juce::CriticalSection& getStoreLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Font makeFont (juce::Typeface::Ptr FontStore::*member, float height)
{
    juce::Typeface::Ptr typeface;

    if (auto* store = FontStore::getInstance())
        typeface = store->*member;

    // Only reachable from inside the store's own construction or with an unreadable font file:
    // fall back to the default sans-serif face rather than fail.
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (height);
    return font;
}
} // namespace

FontStore* FontStore::getInstance()
{
    if (auto* store = storeInstance.load (std::memory_order_acquire))
        return store;

    const juce::ScopedLock lock (getStoreLock());

    if (storeInstance.load (std::memory_order_relaxed) == nullptr && ! storeBeingBuilt)
    {
        storeBeingBuilt = true;
        auto* store = new FontStore();

        // Heaviest pair first, the upright face of each pair before its italic.
        store->extraBold       = makeTypeface (EmbeddedResources::OpenSansExtraBold_ttf, EmbeddedResources::OpenSansExtraBold_ttfSize);
        store->extraBoldItalic = makeTypeface (EmbeddedResources::OpenSansExtraBoldItalic_ttf, EmbeddedResources::OpenSansExtraBoldItalic_ttfSize);
        store->bold            = makeTypeface (EmbeddedResources::OpenSansBold_ttf, EmbeddedResources::OpenSansBold_ttfSize);
        store->boldItalic      = makeTypeface (EmbeddedResources::OpenSansBoldItalic_ttf, EmbeddedResources::OpenSansBoldItalic_ttfSize);
        store->semiBold        = makeTypeface (EmbeddedResources::OpenSansSemiBold_ttf, EmbeddedResources::OpenSansSemiBold_ttfSize);
        store->semiBoldItalic  = makeTypeface (EmbeddedResources::OpenSansSemiBoldItalic_ttf, EmbeddedResources::OpenSansSemiBoldItalic_ttfSize);
        store->regular         = makeTypeface (EmbeddedResources::OpenSansRegular_ttf, EmbeddedResources::OpenSansRegular_ttfSize);
        store->italic          = makeTypeface (EmbeddedResources::OpenSansItalic_ttf, EmbeddedResources::OpenSansItalic_ttfSize);
        store->light           = makeTypeface (EmbeddedResources::OpenSansLight_ttf, EmbeddedResources::OpenSansLight_ttfSize);
        store->lightItalic     = makeTypeface (EmbeddedResources::OpenSansLightItalic_ttf, EmbeddedResources::OpenSansLightItalic_ttfSize);

        storeInstance.store (store, std::memory_order_release);
        storeBeingBuilt = false;
    }

    return storeInstance.load (std::memory_order_acquire);
}

void FontStore::deleteInstance()
{
    const juce::ScopedLock lock (getStoreLock());
    delete storeInstance.exchange (nullptr, std::memory_order_acq_rel);
}

FontStore::~FontStore()
{
    // Last member to first.
    extraBoldItalic = nullptr;
    extraBold = nullptr;
    boldItalic = nullptr;
    bold = nullptr;
    semiBoldItalic = nullptr;
    semiBold = nullptr;
    italic = nullptr;
    regular = nullptr;
    lightItalic = nullptr;
    light = nullptr;
}

juce::Font FontStore::getRegularFont (float height)  { return makeFont (&FontStore::regular, height); }
juce::Font FontStore::getSemiBoldFont (float height) { return makeFont (&FontStore::semiBold, height); }
juce::Font FontStore::getBoldFont (float height)     { return makeFont (&FontStore::bold, height); }
