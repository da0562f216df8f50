/*
 * Models one item of a menu and the singly linked list that starts at it. The constructor derives
 * the kind from the pictures it is given and sets valid only once it has a rectangle; hit tests,
 * drawing and Append rely on that flag. List methods begin at the object they are called on, so
 * callers hold the head, and deleting the head deletes everything behind it. The on and
 * highlighted fields decide which picture CurrentPicture hands to Draw.
 */
#include "front/screens/hotSpot.h"

#include "front/screens/frontEndClock.h"
#include "platform/display/ddrwpmap.h"

namespace {

bool HasImage(const Pixmap* picture) {
    return picture && picture->valid;
}

} // namespace

HotSpot::HotSpot(int x, int y, int id_, Pixmap* offPicture_, Pixmap* onPicture_,
                 Pixmap* offLitPicture_, Pixmap* onLitPicture_, int ownsPictures_, int width,
                 int height)
    : onPicture(onPicture_), offPicture(offPicture_), offLitPicture(offLitPicture_),
      onLitPicture(onLitPicture_), top(y), left(x), bottom(y), right(x), id(id_),
      ownsPictures(ownsPictures_) {
    if (!onPicture && !offPicture) {
        kind = kHotSpotArea;
        // Edges are inclusive: x 10 with width 5 gives right 14, which HitTest still accepts.
        right = x + width - 1;
        bottom = y + height - 1;
        valid = 1;
    } else if (!onPicture) {
        kind = kHotSpotPicture;
        if (HasImage(offPicture)) {
            right = x + offPicture->width - 1;
            bottom = y + offPicture->height - 1;
            valid = 1;
        }
    } else if (offPicture) {
        kind = kHotSpotTwoState;
        // Both pictures must have loaded, but the off picture alone sets the rectangle.
        if (HasImage(offPicture) && HasImage(onPicture)) {
            right = x + offPicture->width - 1;
            bottom = y + offPicture->height - 1;
            valid = 1;
        }
    } else {
        kind = kHotSpotTwoState; // an on picture without an off picture
    }
}

HotSpot::~HotSpot() {
    if (ownsPictures) {
        delete onPicture;
        delete offPicture;
        delete offLitPicture;
        delete onLitPicture;
    }
    // The rest of the list, without recursion.
    HotSpot* rest = next;
    next = nullptr;
    while (rest) {
        HotSpot* after = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = after;
    }
}

int HotSpot::Append(HotSpot* hotSpot) {
    if (!hotSpot) return 0;
    // Linking a hot spot to itself would close the list into a loop, so it is refused, yet not
    // deleted because it is still in use.
    if (!hotSpot->valid || hotSpot == this) {
        if (hotSpot != this) delete hotSpot;
        return 0;
    }
    HotSpot* last = this;
    while (last->next) last = last->next;
    last->next = hotSpot;
    return 1;
}

HotSpot* HotSpot::FindById(int wanted) {
    for (HotSpot* h = this; h; h = h->next)
        if (h->id == wanted) return h;
    return nullptr;
}

int HotSpot::FindAt(int x, int y, HotSpot** found) {
    for (HotSpot* h = this; h; h = h->next) {
        if (h->HitTest(x, y)) {
            if (found) *found = h;
            return 1;
        }
    }
    if (found) *found = nullptr;
    return 0;
}

int HotSpot::HitTest(int x, int y) {
    if (!valid) return 0;
    if (x < left || x > right || y < top || y > bottom) return 0;
    if (kind == kHotSpotArea) return 1;
    Pixmap* picture = (kind == kHotSpotTwoState && on) ? onPicture : offPicture;
    if (!picture) return 0;
    if (!picture->keyed) return 1;
    // In a keyed picture a pixel of the key colour does not count as a hit, so a click there can
    // reach a later hot spot.
    return picture->GetPixel(x - left, y - top) != picture->GetColorKey() ? 1 : 0;
}

Pixmap* HotSpot::CurrentPicture() const {
    if (on) return (highlighted && onLitPicture) ? onLitPicture : onPicture;
    return (highlighted && offLitPicture) ? offLitPicture : offPicture;
}

void HotSpot::Draw(Pixmap* target, int offsetX, int offsetY) {
    if (!valid || kind == kHotSpotArea || !target) return;
    Pixmap* picture = CurrentPicture();
    if (!picture) return;
    picture->CopyTo(target, left + offsetX, top + offsetY, 0, 0, 0, 0);
}

void HotSpot::DrawList(Pixmap* target, int offsetX, int offsetY) {
    for (HotSpot* h = this; h; h = h->next) h->Draw(target, offsetX, offsetY);
}

// Draws straight to the target and blocks while it waits. An odd count ends in the starting state,
// an even one in the opposite state: from off, count 2 gives on, off, on.
void HotSpot::Blink(Pixmap* target, int count) {
    if (count < 1) return;
    const bool twoState = kind == kHotSpotTwoState;
    if (twoState) {
        on = !on;
        if (valid) Draw(target, 0, 0);
    }
    for (int i = 0; i < count; ++i) {
        FrontEndSleep(100);
        if (twoState) {
            on = !on;
            Draw(target, 0, 0);
        }
    }
}
