// The growing list of one folder's children while it is listed: a malloc'd
// array grown with realloc, which a very large folder hands over to the tree
// as its list instead of being copied.
//
// Threading: belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

class VNTFileItem;

class VNTChildList {
public:
    VNTChildList() = default;
    ~VNTChildList() { std::free(items_); }
    VNTChildList(const VNTChildList&) = delete;
    VNTChildList& operator=(const VNTChildList&) = delete;

    void push_back(VNTFileItem* item)
    {
        if (size_ == capacity_)
            grow();
        items_[size_++] = item;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    VNTFileItem* const* begin() const { return items_; }
    VNTFileItem* const* end() const { return items_ + size_; }
    void clear() { size_ = 0; }

    // Gives up the array, cut to its size; the list starts empty again.
    VNTFileItem** release()
    {
        auto* items = static_cast<VNTFileItem**>(std::realloc(items_, size_ * sizeof(VNTFileItem*)));
        if (!items)
            items = items_;
        items_ = nullptr;
        size_ = capacity_ = 0;
        return items;
    }

private:
    void grow()
    {
        // Past a few pages realloc moves the pages rather than copying them.
        const std::size_t capacity = capacity_ ? capacity_ * 2 : 1024;
        auto* items = static_cast<VNTFileItem**>(std::realloc(items_, capacity * sizeof(VNTFileItem*)));
        if (!items)
            throw std::bad_alloc();
        items_ = items;
        capacity_ = capacity;
    }

    VNTFileItem** items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
