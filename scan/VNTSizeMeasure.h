// What the sizes of a scan tree measure: the files' lengths (the default), or
// the space they take on disk, as du counts it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class VNTSizeMeasure : uint8_t {
    // A file's length in bytes (st_size); folders and links count nothing.
    FileSize,
    // The blocks a file takes (st_blocks x 512), a file of several links
    // counted once per tree; a folder's own blocks and those of the links it
    // holds count as the folder's own size.
    DiskUsage,
};

// "file-size" or "disk-usage": the names in stored trees and in JSON.
constexpr std::string_view VNTSizeMeasureName(VNTSizeMeasure measure)
{
    return measure == VNTSizeMeasure::DiskUsage ? "disk-usage" : "file-size";
}

constexpr std::optional<VNTSizeMeasure> VNTSizeMeasureNamed(std::string_view name)
{
    if (name == "file-size")
        return VNTSizeMeasure::FileSize;
    if (name == "disk-usage")
        return VNTSizeMeasure::DiskUsage;
    return std::nullopt;
}

// What a size text of the tree says after its figure: nothing for file
// sizes (the default), " on disk" for disk usage ("1.2 GB on disk").
constexpr std::string_view VNTSizeMeasureSuffix(VNTSizeMeasure measure)
{
    return measure == VNTSizeMeasure::DiskUsage ? " on disk" : "";
}
