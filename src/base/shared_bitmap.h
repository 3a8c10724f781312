// SharedBitmap: an RgbaBitmap that its owner hands to other threads without copying it.
// What it hands out is never changed: a change of the owner's image goes through
// for_edit, which copies the pixels first while another holder still reads them.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include "base/rgba_bitmap.h"

namespace zelmot {

class SharedBitmap {
public:
    SharedBitmap() : image_(std::make_shared<RgbaBitmap>()) {}
    SharedBitmap(RgbaBitmap image) : image_(std::make_shared<RgbaBitmap>(std::move(image))) {}
    SharedBitmap& operator=(RgbaBitmap image) {
        image_ = std::make_shared<RgbaBitmap>(std::move(image));
        return *this;
    }

    const RgbaBitmap& operator*() const { return *image_; }
    const RgbaBitmap* operator->() const { return image_.get(); }

    // A reader's hold on the image as it is now; later edits of the owner never reach it.
    std::shared_ptr<const RgbaBitmap> share() const { return image_; }

    // The image to change in place: private first when a holder still reads it.
    RgbaBitmap& for_edit() {
        if (image_.use_count() != 1) {
            image_ = std::make_shared<RgbaBitmap>(*image_);
        } else {
            // The last holder's release happens before the writes that follow.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *image_;
    }

private:
    std::shared_ptr<RgbaBitmap> image_;  // never null
};

}  // namespace zelmot
