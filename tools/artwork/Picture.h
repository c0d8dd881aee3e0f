#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace artwork
{
/** One picture of an archive, drawn in logical pixels; the builder renders it at every
    density. Opaque pictures are stored without an alpha channel. */
struct Picture
{
    juce::String key;
    int width = 0, height = 0;
    bool opaque = false;
    std::function<void(juce::Graphics&)> paint;
};

/** What one sprite archive holds besides its pictures: named raw entries (typefaces). */
struct RawEntry
{
    juce::String name;
    juce::MemoryBlock data;
};

struct ArchiveContent
{
    std::vector<Picture> pictures;
    std::vector<RawEntry> rawEntries;
};

/** Renders the picture at the density scale (1 or 2). */
juce::Image render(const Picture& picture, int scale);
} // namespace artwork
