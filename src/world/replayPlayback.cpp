/*
 * Plays a recorded window of the match back on the scene's models, then puts the scene back.
 * PlayTicks drives it: a pending playback goes through StartPlayback, which undoes the window's
 * events so that the models stand as at its first tick; after that, tick ends from tickQueue cut
 * dataQueue into records for PlayRecord. A recorder with a modelList is a loaded replay: its
 * models are made anew, and recorded identities in the queues are rewritten to their handles
 * before being resolved. StopPlayback releases what was made, shows what was hidden and rewinds
 * both queues for another run.
 */
#include "world/replayPlayback.h"

#include "platform/core/gameAssert.h"
#include "platform/core/ptrArray.h"
#include "platform/core/ringQueue.h"
#include "platform/input/rInput.h"
#include "platform/shell/main.h"
#include "world/animationLibrary.h"
#include "world/asAction.h"
#include "world/bomb.h"
#include "world/debris.h"
#include "world/demoScript.h"
#include "world/explosion.h"
#include "world/flail.h"
#include "world/frontServices.h"
#include "world/matchServices.h"
#include "world/mixerHandle.h"
#include "world/modelHandle.h"
#include "world/popwall.h"
#include "world/replayRecorder.h"

#include <cstdarg>
#include <cstdio>

// Indexed by record tag: the offsets, counted after the tag, of words that hold a model or mixer
// identity, with -1 ending the row. Row 21 has identities at 0, 8 and 9; IsReplayMixerWord tells
// which is a mixer. The variable tails of flames and arms are not listed, since TranslateRecord
// walks them by their count word.
const int32_t kReplayPointerWords[26][5] = {
    {0, 8, -1, -1, -1},   // 0 rocket (and the flames)
    {0, 7, -1, -1, -1},   // 1 cable
    {0, 8, -1, -1, -1},   // 2 bomb
    {0, -1, -1, -1, -1},  // 3 debris part
    {-1, -1, -1, -1, -1}, // 4 debris piece (through the debris map)
    {0, -1, -1, -1, -1},  // 5 explosion
    {0, -1, -1, -1, -1},  // 6 hook
    {0, -1, -1, -1, -1},  // 7 flail (and the arms)
    {0, -1, -1, -1, -1},  // 8 pop wall
    {-1, -1, -1, -1, -1}, // 9
    {-1, -1, -1, -1, -1}, // 10
    {-1, -1, -1, -1, -1}, // 11
    {0, -1, -1, -1, -1},  // 12
    {0, -1, -1, -1, -1},  // 13
    {-1, -1, -1, -1, -1}, // 14
    {0, -1, -1, -1, -1},  // 15
    {0, 1, -1, -1, -1},   // 16
    {0, -1, -1, -1, -1},  // 17
    {0, -1, -1, -1, -1},  // 18
    {0, 1, -1, -1, -1},   // 19
    {0, 1, -1, -1, -1},   // 20
    {0, 8, 9, -1, -1},    // 21 rider on foot
    {0, 1, -1, -1, -1},   // 22 mounted rider
    {0, -1, -1, -1, -1},  // 23
    {0, -1, -1, -1, -1},  // 24
    {0, -1, -1, -1, -1},  // 25
};

namespace {

// Words after the tag of the records of fixed length; -1 for tags never written.
constexpr int32_t kFixedWords[26] = {
    -1, 8, 9, 8, 8, 6, 7, -1, 13, -1, -1, -1, 1, 1, 1, 1, 2, 1, 1, 2, 2, 10, 2, 2, 3, 3,
};

// The animation every mixer a loaded replay makes starts with.
constexpr int32_t kDefaultReplayAnimation = 29;

// The playback lists keep 32-bit handles, kinds and variants in slots typed as pointers. Word and
// Item convert between the two; such a slot must not be dereferenced.
uint32_t Word(const void* item) {
    return PtrArray::ToWord(item);
}

void* Item(uint32_t word) {
    return PtrArray::ToItem(word);
}

// The result may be null, and callers test it before use: a word can stand for no model.
ModelInstance* Model(uint32_t word) {
    return ResolveModelInstanceHandle(word);
}

uint32_t Handle(ModelInstance* model) {
    return ModelInstanceHandle(model);
}

// The index of the pair whose first word is `recorded`, or -1.
int32_t FindPair(const PtrArray* pairs, uint32_t recorded) {
    if (!pairs) return -1;
    // Steps by pairs and compares first words alone, so a made handle that equals a recorded one
    // cannot match. In {A, X, B, Y} a search for B returns 2 and the made word is at 3. With
    // duplicates the earliest pair wins.
    for (int32_t i = 0; i + 1 < pairs->count; i += 2)
        if (Word(pairs->items[i]) == recorded) return i;
    return -1;
}

// Adds both words or neither, so the list stays aligned in pairs. Returns 0 when the list is
// absent or lacks two free slots; a caller that has just made something must then dispose of it.
int AddPair(PtrArray* pairs, uint32_t recorded, uint32_t made) {
    if (!pairs || pairs->count + 2 > pairs->capacity) return 0;
    pairs->Append(Item(recorded));
    pairs->Append(Item(made));
    return 1;
}

void TakeOffDrawList(ModelInstance* model) {
    if (!model || !model->drawList) return;
    model->drawList->Remove(model);
    // Membership is judged by this field elsewhere, so it has to be cleared along with the
    // removal.
    model->drawList = nullptr;
}

// Onto the scene model list; a model that already has a list trips the model manager's
// assertion and is moved all the same.
void PutOnSceneList(ModelInstance* model) {
    if (!model) return;
    if (model->drawList) {
        GAME_ASSERT_AT(model->drawList == nullptr, "modeler", 229);
        TakeOffDrawList(model);
    }
    // With no scene list, or a full one, the model ends up on no list and its drawList stays null.
    if (!gSceneModels || gSceneModels->count >= gSceneModels->capacity) return;
    gSceneModels->Append(model);
    model->drawList = gSceneModels;
}

// The number of flames already attached serves as the index of the next exhaust: with two attached
// the result is 2, so the third flame takes mount 2. It must be called before the new flame is
// attached.
int32_t FlameChildren(const ModelInstance* parent) {
    int32_t count = 0;
    for (int32_t i = 0; i < parent->childCount; ++i) {
        const ModelInstance* child = parent->children[i];
        if (child && child->kind >= kModelFlame && child->kind <= kModelFlameBlue) ++count;
    }
    return count;
}

// Attaches a sub-model where it sits on its parent: a rider at the seat of the parent's cycle
// type (off its draw list), side parts at their mount of their own type, flames at the
// parent's next exhaust.
void AttachPlaced(ModelInstance* parent, ModelInstance* child, int32_t kind, int32_t variant) {
    if (!parent || !child || parent == child) return;
    // A model never goes below one of its own sub-models (a garbled file could ask for it).
    for (const ModelInstance* up = parent->parent; up; up = up->parent)
        if (up == child) return;
    // Detaching comes before the mount lookup, so a flame put back on the same parent is not
    // counted by FlameChildren as one of those already there.
    if (child->parent) child->parent->DetachChild(child);
    Vec3 at{};
    // Stays 0 for kinds without a mount rule, or when no offset is found; the child is then
    // attached without its position being set here.
    int placed = 0;
    if (kind == kModelRider) {
        TakeOffDrawList(child);
        placed = GetCycleMountOffset(parent->variant, 0, 0, &at);
    } else if (kind == kModelCyclePartRu || kind == kModelCyclePartRd) {
        placed = GetCycleMountOffset(variant, 1, 0, &at);
    } else if (kind == kModelCyclePartLu || kind == kModelCyclePartLd) {
        placed = GetCycleMountOffset(variant, 2, 0, &at);
    } else if (kind >= kModelFlame && kind <= kModelFlameBlue) {
        placed = GetCycleMountOffset(parent->variant, 3, FlameChildren(parent), &at);
    }
    parent->AttachChild(child);
    if (placed) child->SetPosition(at.x, at.y, at.z);
}

// Words from the ring's read index on, in ring order.
uint32_t Distance(const RingQueue& queue, uint32_t from, uint32_t to) {
    // Signed 64-bit, so an end that has wrapped round shows as negative: with size 100, from 90 to
    // 10 gives -80, then 20. Equal indexes give 0, an empty span and not a full ring.
    int64_t d = int64_t(to) - int64_t(from);
    if (d < 0) d += queue.size;
    return uint32_t(d);
}

} // namespace

// Shows a box for the first problem of a playback and writes later ones to stderr, so that a
// damaged window does not raise a box per record. StartPlayback clears the flag. A null boxShown
// goes straight to stderr. Text beyond 511 characters is cut.
void ReportPlaybackProblem(int32_t* boxShown, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (boxShown && !*boxShown) {
        *boxShown = 1;
        // Passed as an argument, so a percent sign in the finished text is not read as a format.
        ReportError(0, "Error", "%s", text);
    } else {
        std::fprintf(stderr, "%s", text);
    }
}

// Measures a record before anything reads it: returns the words after the tag, or -1 if the tag is
// unknown, a count is too large or the record does not fit in `available`. A fixed length of 8
// needs 9 words available, because the tag counts too.
int32_t ReplayRecordWords(const RingQueue& data, uint32_t offset, uint32_t available) {
    if (available == 0) return -1;
    const uint32_t tag = data.PeekAt(offset);
    if (tag >= kReplayTagCount) return -1;
    int32_t words = kFixedWords[tag];
    if (tag == TagWord(ReplayRecordTag::kRocketFrameRecord)) {
        // The count word itself must lie within the available words before it is peeked at.
        if (available < 1u + kRocketFlameCountWord + 1u) return -1;
        const uint32_t n = data.PeekAt(offset + 1 + kRocketFlameCountWord);
        if (n > kMaxReplayFlames) return -1;
        // The words before the count, the count itself, then one word per flame: three flames give
        // kRocketFlameCountWord + 4.
        words = kRocketFlameCountWord + 1 + int32_t(n);
    } else if (tag == TagWord(ReplayRecordTag::kFlailFrameRecord)) {
        if (available < 1u + kFlailArmCountWord + 1u) return -1;
        const uint32_t n = data.PeekAt(offset + 1 + kFlailArmCountWord);
        if (n > kMaxReplayArms) return -1;
        // Each arm takes two words, so two arms add 4 after the count.
        words = kFlailArmCountWord + 1 + 2 * int32_t(n);
    }
    if (words < 0 || uint32_t(words) + 1u > available) return -1;
    return words;
}

// Tells mixer identities from model identities, which are translated through different pair lists.
// The last test relies on the animation tags being the highest ones, from the start record up to
// kReplayTagCount.
int IsReplayMixerWord(uint32_t tag, int32_t offset) {
    if (tag == TagWord(ReplayRecordTag::kRiderOnFootRecord)) return offset == 8;
    if (tag == TagWord(ReplayRecordTag::kRiderMountedRecord)) return offset == 1;
    return tag >= TagWord(ReplayRecordTag::kAnimationStartRecord) && tag < kReplayTagCount &&
           offset == 0;
}

// --- requests

void ReplayRecorder::QueuePlayback(ReplayRecorder* other) {
    // Only raises the flags; the work of starting is left to the next PlayTicks with a nonzero
    // count.
    playing = 1;
    playbackStartPending = 1;
    matchOver = 0;
    if (other) {
        other->playing = 1;
        other->playbackStartPending = 1;
        other->matchOver = 0;
    }
    // Also set when `other` is null, which drops an earlier request and leaves this recorder to
    // play itself.
    gPendingReplay = other;
}

void ReplayRecorder::HideUntilPlaybackEnds(ModelInstance* model) {
    // Models already in render state 2 are not listed; StopPlayback shows every listed model, so
    // listing them would reveal what was hidden before playback.
    if (!model || model->renderState == 2) return;
    model->Hide();
    // Kept as a handle, not a pointer, and resolved again when playback ends.
    if (hiddenModels) hiddenModels->Append(Item(Handle(model)));
}

void ReplayRecorder::SetViewedObject(ModelInstance* model) {
    viewedObject = Handle(model);
}

// Steps the view round a cycle: from the viewed object to the first rider, through the riders in
// order, and back to the viewed object. With viewed V and riders A and B that is V, A, B, V.
// Without a viewed object the last rider leads to the first. A null or unlisted `current` comes
// back unchanged.
ModelInstance* ReplayRecorder::NextViewedRider(ModelInstance* current) {
    ModelInstance* riders[7] = {};
    int32_t count = 0;
    if (!modelList) {
        count = CollectRiderModels(riders, 6);
    } else {
        // A zero word ends the list. In a loaded replay StartPlaybackCamera has turned these into
        // handles of the made models.
        while (count < 6 && viewedRiders[count]) {
            riders[count] = Model(viewedRiders[count]);
            ++count;
        }
        if (count == 0) return current;
    }
    ModelInstance* viewed = viewedObject ? Model(viewedObject) : nullptr;
    if (current && current == viewed) return count ? riders[0] : current;
    for (int32_t i = 0; i < count; ++i) {
        if (riders[i] != current || !current) continue;
        if (i + 1 < count) return riders[i + 1];
        return viewed ? viewed : riders[0];
    }
    return current;
}

// --- start

// The live recorder plays over the match as it stands: the cycle scrap and debris models, the
// smoke and the launcher hooks are hidden, the debris present now is listed, and the match
// clock and sound stop.
void ReplayRecorder::HideLiveMatch() {
    if (gPanelModels) {
        for (int32_t i = 0; i < gPanelModels->count; ++i) {
            auto* model = static_cast<ModelInstance*>(gPanelModels->items[i]);
            if (model && model->kind >= 27 && model->kind <= 53) HideUntilPlaybackEnds(model);
        }
    }
    if (gSceneModels) {
        for (int32_t i = 0; i < gSceneModels->count; ++i) {
            auto* model = static_cast<ModelInstance*>(gSceneModels->items[i]);
            if (model &&
                (model->kind == kModelSmokePuff || (model->kind >= 27 && model->kind <= 53)))
                HideUntilPlaybackEnds(model);
        }
    }
    HideRocketLauncherHooks();
    delete debrisList;
    // Three words per piece: identity, kind and variant. The extra 768 leave room for 256 more
    // triples, which UndoEvents appends for debris removed during the window; 10 live pieces give
    // 798 words.
    debrisList = new PtrArray(3 * (gDebrisCount > 0 ? gDebrisCount : 0) + 768);
    for (ListNode* node = gDebris.head; node; node = node->next) {
        auto* piece = static_cast<Debris*>(node);
        if (!piece->model) continue;
        // The problem is only reported; the piece is listed all the same.
        if (piece->model->kind >= 65536) ReportPlaybackProblem(&boxShown, "Replay: Bad Debris\n");
        debrisList->Append(Item(Handle(piece->model)));
        debrisList->Append(Item(uint32_t(piece->model->kind)));
        debrisList->Append(Item(uint32_t(piece->model->variant)));
    }
    // StopPlayback makes the same test before restarting clock and sound, so the two must change
    // together.
    if (!matchOver) {
        StopMatchClock();
        PauseMatchAudio(1, 1);
    }
}

// A loaded replay: every model of the scene is hidden and the window's models are made from
// the model list, parts attached to the whole before them.
void ReplayRecorder::MakeRecordedModels() {
    // Four words per entry: identity, kind with the part flag, variant and render state.
    const int32_t entries = modelList->count / 4;
    const int32_t events = eventQueue.Count() / kReplayEventWords;
    delete modelPairs;
    // Two words for each listed model and four for each event, since an event can add a pair for
    // both of its identities. The remaining 1024 words hold 512 further pairs, such as those
    // TranslateRecord adds.
    modelPairs = new PtrArray(2 * entries + 4 * events + 1024);
    delete mixerPairs;
    mixerPairs = new PtrArray(256);
    // The scene is hidden before any replay model is made, so the new models do not get into
    // hiddenModels.
    for (PtrArray* list : {gPanelModels, gSceneModels, gWallModels}) {
        if (!list) continue;
        for (int32_t i = 0; i < list->count; ++i) {
            auto* model = static_cast<ModelInstance*>(list->items[i]);
            if (!model || model->kind >= 101) continue;
            // Models of kind 1 are hidden only when they are on the scene list.
            if (model->kind == 1 && list != gSceneModels) continue;
            HideUntilPlaybackEnds(model);
        }
    }
    ModelInstance* whole = nullptr;
    ModelInstance* parent = nullptr;
    for (int32_t e = 0; e < entries; ++e) {
        void** entry = modelList->items + 4 * e;
        const uint32_t kindWord = Word(entry[1]);
        const bool part = (kindWord & 0x40000000u) != 0;
        const int32_t kind = int32_t(kindWord & ~0x40000000u);
        const int32_t variant = int32_t(Word(entry[2]));
        // A kind and variant that do not check out make no model, and the entry is carried on with
        // null.
        ModelInstance* made = IsModelKindAndVariant(kind, variant)
                                  ? CreateModelInstance(gModelScene, kind, variant)
                                  : nullptr;
        // Compares the whole word, flag included, so an entry marked as a part does not go on the
        // scene list here.
        if (made && kindWord == uint32_t(kModelCycleBodyDown)) PutOnSceneList(made);
        // The pair is added even when no model was made, so later lookups find the identity
        // instead of reporting it as unknown.
        AddPair(modelPairs, Word(entry[0]), Handle(made));
        if (made) {
            if (Word(entry[3]) == 2) {
                made->Hide();
            } else {
                made->Show();
            }
        }
        if (part) {
            // Parts attach to the last whole: for W1, p, p, W2, p the first two go to W1 and the
            // last to W2. If the whole could not be made, its parts stay unattached.
            if (!parent) parent = whole;
            if (made && parent) AttachPlaced(parent, made, kind, variant);
        } else {
            parent = nullptr;
            whole = made;
        }
        // The queues are rewritten to the made handles too, so on a repeat their words are the
        // handles from the run before. Keeping the same handle here lets the next run pair it with
        // its new model.
        entry[0] = Item(Handle(made));
    }
}

// A loaded replay: the events' recorded identities become those of the models made now,
// newest first; a missing detached part or swapped model is made.
void ReplayRecorder::TranslateEventIdentities(int32_t events) {
    // Newest first, so a part made for a later detach event already has its pair when an older
    // event names it.
    for (int32_t i = events - 1; i >= 0; --i) {
        const uint32_t at = uint32_t(i * kReplayEventWords);
        const uint32_t tag = eventQueue.PeekAt(at + 1);
        // Debris keeps its recorded identity, because PlayNewDebrisFrame looks it up in debrisList
        // by that value. UndoEvents does nothing for retired models.
        if (tag == kDebrisRemovedRecord || tag == kModelRetiredRecord) continue;
        const uint32_t a = eventQueue.PeekAt(at + 2);
        const uint32_t b = eventQueue.PeekAt(at + 3);
        const int32_t kind = int32_t(eventQueue.PeekAt(at + 4));
        const int32_t variant = int32_t(eventQueue.PeekAt(at + 5));
        uint32_t newA = 0;
        int32_t found = FindPair(modelPairs, a);
        bool madeA = false;
        if (found >= 0) {
            newA = Word(modelPairs->items[found + 1]);
        } else if (tag == kPartDetachedRecord && IsModelKindAndVariant(kind, variant)) {
            // A part that came off during the window may be absent from the model list; the
            // event's own kind and variant are enough to make it.
            newA = Handle(CreateModelInstance(gModelScene, kind, variant));
            AddPair(modelPairs, a, newA);
            madeA = true;
        } else {
            ReportPlaybackProblem(
                &boxShown, "Replay:Whoa! There's weird stuff in the kC queue, like %x becomes %x\n",
                a, 0u);
        }
        eventQueue.ReplaceAt(at + 2, newA);
        // Only tags from mounted to swapped are given a second identity; for the others word 3 is
        // left as recorded.
        if (tag < kModelMountedRecord || tag > kModelsSwappedRecord) continue;
        uint32_t newB = 0;
        found = FindPair(modelPairs, b);
        if (found >= 0) {
            newB = Word(modelPairs->items[found + 1]);
            ModelInstance* part = Model(newA);
            if (madeA && part && part->kind >= kModelFlame && part->kind <= kModelFlameBlue)
                AttachPlaced(Model(newB), part, part->kind, part->variant);
        } else if (tag == kModelsSwappedRecord && IsModelKindAndVariant(kind, variant)) {
            // In a swap event the kind and variant serve to make the second model when it has no
            // pair.
            newB = Handle(CreateModelInstance(gModelScene, kind, variant));
            AddPair(modelPairs, b, newB);
        } else {
            ReportPlaybackProblem(
                &boxShown, "Replay:Whoa! There's weird stuff in the kC queue, like %x becomes %x\n",
                b, 0u);
        }
        eventQueue.ReplaceAt(at + 3, newB);
    }
}

// Undo, newest first: the models go back to how they stood at the window's first tick.
void ReplayRecorder::UndoEvents(int32_t events) {
    // The order matters. If a visible model was hidden and then shown, undoing the show hides it
    // and undoing the hide shows it, as it stood at the start; oldest first would leave it hidden.
    for (int32_t i = events - 1; i >= 0; --i) {
        const uint32_t at = uint32_t(i * kReplayEventWords);
        const uint32_t tag = eventQueue.PeekAt(at + 1);
        ModelInstance* a = Model(eventQueue.PeekAt(at + 2));
        ModelInstance* b = Model(eventQueue.PeekAt(at + 3));
        const int32_t c = int32_t(eventQueue.PeekAt(at + 4));
        const int32_t d = int32_t(eventQueue.PeekAt(at + 5));
        switch (tag) {
        case kModelReleasedRecord:
        case kModelHiddenRecord:
            if (a) a->Show();
            break;
        case kModelShownRecord:
            if (a) a->Hide();
            break;
        // Nothing is made yet. The triple tells PlayNewDebrisFrame which model to make when the
        // piece's first frame comes up.
        case kDebrisRemovedRecord:
            if (c >= 65536 || c < 0) ReportPlaybackProblem(&boxShown, "Replay: Bad Debris\n");
            if (debrisList) {
                debrisList->Append(Item(eventQueue.PeekAt(at + 2)));
                debrisList->Append(Item(uint32_t(c)));
                debrisList->Append(Item(uint32_t(d)));
            }
            break;
        case kModelMountedRecord:
            if (a && b) b->DetachChild(a);
            if (a) PutOnSceneList(a);
            break;
        case kModelDismountedRecord:
            if (a && b) {
                TakeOffDrawList(a);
                AttachPlaced(b, a, a->kind, a->variant);
            }
            break;
        case kPartDetachedRecord:
            // Uses the kind and variant from the event, not those of the model, to find the mount.
            if (a && b) AttachPlaced(b, a, c, d);
            break;
        case kPartAttachedRecord:
            if (a && b) b->DetachChild(a);
            break;
        case kModelsSwappedRecord:
            // The same call works in both directions: PlayRecord repeats it when the swap comes up
            // in playback.
            if (a && b) a->SwapModels(b);
            break;
        default:
            break;
        }
    }
}

// The playback camera, on the viewed rider (a loaded replay's through its pairs).
void ReplayRecorder::StartPlaybackCamera() {
    delete playbackCamera;
    playbackCamera = CreatePlaybackCamera(gChaseCamera);
    if (modelList) {
        // Riders become handles of the made models. A rider without a pair becomes 0, which also
        // ends the list for NextViewedRider.
        for (uint32_t& rider : viewedRiders) {
            if (!rider) break;
            const int32_t found = FindPair(modelPairs, rider);
            rider = found >= 0 ? Word(modelPairs->items[found + 1]) : 0;
        }
        uint32_t viewed = 0;
        if (viewedObject) {
            const int32_t found = FindPair(modelPairs, viewedObject);
            viewed = found >= 0 ? Word(modelPairs->items[found + 1]) : 0;
            viewedObject = viewed;
        }
        // Without a viewed object, or with one that has no pair, the camera takes the first rider.
        SetPlaybackCameraRider(playbackCamera, Model(viewed ? viewed : viewedRiders[0]));
    } else if (viewedObject) {
        SetPlaybackCameraRider(playbackCamera, Model(viewedObject));
    }
}

// Prepares the window in a fixed order: models are hidden or made first, then event identities are
// translated, then events are undone, because undoing resolves the event words as handles. The
// camera comes last, as it needs the finished model pairs.
void ReplayRecorder::StartPlayback() {
    playing = 1;
    // Stays set through the first ticks: TranslateRecord and PlayAnimationRecord treat that step
    // differently, and PlayTicks clears it afterwards.
    playbackStartPending = 1;
    speedCarry = 0.0f;
    boxShown = 0;
    aborted = 0;
    int32_t listed = 0;
    for (PtrArray* list : {gPanelModels, gSceneModels, gWallModels})
        if (list) listed += list->count;
    delete hiddenModels;
    // Room for every model on the three lists, should all of them be hidden, plus 256.
    hiddenModels = new PtrArray(256 + listed);
    if (!modelList) {
        HideLiveMatch();
    } else {
        MakeRecordedModels();
    }

    delete debrisMap;
    // Two words per piece, so 512 pieces. Pairs are blanked but not reused, so the limit counts
    // pieces over the whole window and not those visible at once.
    debrisMap = new PtrArray(1024);
    std::printf("Start Replay    %d ticks with %d words of data\n", tickQueue.Count(),
                dataQueue.Count());

    const int32_t events = eventQueue.Count() / kReplayEventWords;
    if (modelList) {
        TranslateEventIdentities(events);
        // Counted here, after the events have added their models and before records can add more
        // pairs.
        createdAtStart = modelPairs->count / 2;
    }
    UndoEvents(events);

    // StopPlayback puts both indexes back, which keeps the window for another run.
    savedTickRead = tickQueue.read;
    savedDataRead = dataQueue.read;
    StartPlaybackCamera();
}

// --- one record

int ReplayRecorder::TranslateRecord(uint32_t tag) {
    // Words of the record after the tag, at ring offsets 1...
    auto translate = [&](int32_t offset, bool mayMake) {
        // The tag is still at ring offset 0, so word 0 of the record is at 1. This is why
        // PlayRecord translates before it pops the tag.
        const uint32_t recorded = dataQueue.PeekAt(uint32_t(1 + offset));
        if (recorded == 0) return;
        if (IsReplayMixerWord(tag, offset)) {
            int32_t found = FindPair(mixerPairs, recorded);
            uint32_t made = 0;
            if (found >= 0) {
                made = Word(mixerPairs->items[found + 1]);
            } else if (mayMake && mixerPairs && mixerPairs->count + 2 <= mixerPairs->capacity) {
                // Made only during the first step and only if its pair will fit: StopPlayback
                // finds the mixers to delete through mixerPairs.
                auto* mixer = new AnimationMixer(2);
                if (AnimationScript* script = GetAnimation(kDefaultReplayAnimation))
                    mixer->Add(script, 1.0f);
                made = AnimationMixerHandle(mixer);
                AddPair(mixerPairs, recorded, made);
            }
            // Written even when nothing was found, so a recorded identity never stays in the
            // record to be resolved as a handle; the word becomes 0.
            dataQueue.ReplaceAt(uint32_t(1 + offset), made);
            return;
        }
        int32_t found = FindPair(modelPairs, recorded);
        uint32_t made = 0;
        if (found >= 0) {
            made = Word(modelPairs->items[found + 1]);
        } else if (mayMake) {
            ReportPlaybackProblem(nullptr, "Oh jeez!   %x at %dth record in a %u\n", recorded,
                                  offset, tag);
            // No model is made here. Pairing the identity with 0 means the message is not repeated
            // for it while the list has room.
            AddPair(modelPairs, recorded, 0);
        }
        dataQueue.ReplaceAt(uint32_t(1 + offset), made);
    };
    const bool first = playbackStartPending != 0;
    for (int32_t offset : kReplayPointerWords[tag]) {
        if (offset < 0) break;
        translate(offset, first);
    }
    if (tag == TagWord(ReplayRecordTag::kRocketFrameRecord)) {
        const uint32_t n = dataQueue.PeekAt(1 + kRocketFlameCountWord);
        // Flames pass false, so an unknown one becomes 0 without a message.
        for (uint32_t i = 0; i < n && i < kMaxReplayFlames; ++i)
            translate(kRocketFlameCountWord + 1 + int32_t(i), false);
    } else if (tag == TagWord(ReplayRecordTag::kFlailFrameRecord)) {
        const uint32_t n = dataQueue.PeekAt(1 + kFlailArmCountWord);
        // Only the first word of an arm's two is an identity: arm 1 has it at kFlailArmCountWord +
        // 3, and the word after it is left alone.
        for (uint32_t i = 0; i < n && i < kMaxReplayArms; ++i)
            translate(kFlailArmCountWord + 1 + 2 * int32_t(i), false);
    }
    return 1;
}

// A debris piece made during the window: its model is made at its first frame from the
// debris list (kind and variant) and kept in the debris map.
void ReplayRecorder::PlayNewDebrisFrame() {
    const uint32_t recorded = ReadWord();
    int32_t found = FindPair(debrisMap, recorded);
    ModelInstance* model = nullptr;
    if (found >= 0) {
        model = Model(Word(debrisMap->items[found + 1]));
    } else {
        int32_t triple = -1;
        if (debrisList) {
            // There is no break, so the last matching triple wins. UndoEvents appends removals
            // newest first, which makes that the earliest removal when an identity occurs more
            // than once.
            for (int32_t i = 0; i + 2 < debrisList->count; i += 3)
                if (Word(debrisList->items[i]) == recorded) triple = i;
        }
        if (triple < 0) {
            ReportPlaybackProblem(&boxShown, "Replay: Don't know what debris type this is!\n");
        } else {
            const int32_t kind = int32_t(Word(debrisList->items[triple + 1]));
            const int32_t variant = int32_t(Word(debrisList->items[triple + 2]));
            if (IsModelKindAndVariant(kind, variant))
                model = CreateModelInstance(gModelScene, kind, variant);
            if (model) model->Show();
            if (!AddPair(debrisMap, recorded, Handle(model))) {
                ReportPlaybackProblem(&boxShown, "Replay: Debris array overflow\n");
                // A model without a pair would be missed by ForgetRemovedDebris and StopPlayback,
                // so it is released at once.
                ReleaseRecordedModel(model);
                model = nullptr;
            }
        }
    }
    Debris::PlayFrame(model);
}

// A debris piece's own model went: the model made for it goes too.
void ReplayRecorder::ForgetRemovedDebris() {
    const uint32_t recorded = ReadWord();
    const int32_t found = FindPair(debrisMap, recorded);
    if (found >= 0) {
        ReleaseRecordedModel(Model(Word(debrisMap->items[found + 1])));
        // The pair is blanked in place, which keeps the others where they are and lets the same
        // identity be added afresh for a later piece.
        debrisMap->items[found] = Item(0);
        debrisMap->items[found + 1] = Item(0);
    }
}

// A dismounted model takes its parent's place and goes back on the scene list.
void ReplayRecorder::PlayModelDismounted() {
    ModelInstance* child = Model(ReadWord());
    if (child && child->parent) {
        ModelInstance* parent = child->parent;
        // As an attached child its position was its mount offset on the parent. The parent's
        // transform has to replace it before the model stands alone on the scene list.
        child->position = Vec3{parent->position.x, parent->position.y, parent->position.z};
        child->orientation = parent->orientation;
        child->rotation = parent->rotation;
        child->transformMode = parent->transformMode;
        parent->DetachChild(child);
        PutOnSceneList(child);
    }
}

// A mixer's animation started, advanced or moved to a frame; the first step of a playback
// starts the animation whatever the record.
void ReplayRecorder::PlayAnimationRecord(uint32_t tag) {
    AnimationMixer* mixer = ResolveAnimationMixerHandle(ReadWord());
    const int32_t id = int32_t(ReadWord());
    // A start record has just the mixer and the animation; reading a third word would run into the
    // next record.
    const int32_t value =
        tag == TagWord(ReplayRecordTag::kAnimationStartRecord) ? 0 : int32_t(ReadWord());
    AnimationScript* script = id >= 0 && id < kAnimationCount ? GetAnimation(id) : nullptr;
    // Returning early is harmless to the queue, as PlayRecord moves to the record's end itself.
    if (!mixer || !script) return;
    if (tag == TagWord(ReplayRecordTag::kAnimationSeekRecord)) {
        mixer->SeekToFrame(script, value);
    } else if (tag == TagWord(ReplayRecordTag::kAnimationStartRecord) || playbackStartPending) {
        // Older start records may lie before the window, so an advance record in the first step
        // sets the animation up from nothing and runs it to its recorded frame: a value of 15
        // advances it by 0.5.
        mixer->Clear();
        mixer->Add(script, 1.0f);
        if (tag == TagWord(ReplayRecordTag::kAnimationAdvanceRecord))
            mixer->Advance(float(value) / 30.0f, 1.0f, 0);
    } else {
        // Past the first step an advance record moves one frame, whatever value it holds.
        mixer->Advance(1.0f / 30.0f, 1.0f, 0);
    }
}

int ReplayRecorder::PlayRecord(uint32_t end) {
    // Measured to the end of the tick, so a record that would run past it is refused.
    const uint32_t available = Distance(dataQueue, dataQueue.read, end);
    const uint32_t tag = dataQueue.PeekAt(0);
    const int32_t words = ReplayRecordWords(dataQueue, 0, available);
    if (words < 0) {
        ReportPlaybackProblem(&boxShown, "Replay: Bad tag %x\n", tag);
        return 0;
    }
    // The live recorder's words are handles already and need no translation.
    if (modelList) TranslateRecord(tag);
    dataQueue.Pop();
    // Worked out before playback reads anything, and wrapped: with size 100, read at 96 and 8
    // words, the record ends at 4.
    const uint32_t recordEnd = (dataQueue.read + uint32_t(words)) % uint32_t(dataQueue.size);
    switch (static_cast<ReplayRecordTag>(tag)) {
    case ReplayRecordTag::kRocketFrameRecord:
        PlayBackRocketFrame();
        break;
    case ReplayRecordTag::kCableFrameRecord:
        PlayBackCableFrame(this);
        break;
    case ReplayRecordTag::kBombFrameRecord:
        Bomb::PlayFrame();
        break;
    case ReplayRecordTag::kExplosionFrameRecord:
        Explosion::PlayFrame();
        break;
    case ReplayRecordTag::kHookFrameRecord:
        PlayBackHookFrame(this);
        break;
    case ReplayRecordTag::kFlailFrameRecord:
        Flail::PlayFrame();
        break;
    case ReplayRecordTag::kPopWallFrameRecord:
        PopWall::PlayFrame();
        break;
    case ReplayRecordTag::kRiderOnFootRecord:
        PlayBackRiderFrame(0);
        break;
    case ReplayRecordTag::kRiderMountedRecord:
        PlayBackRiderFrame(1);
        break;
    case ReplayRecordTag::kDebrisFrameRecord:
        Debris::PlayFrame(Model(ReadWord()));
        break;
    case ReplayRecordTag::kNewDebrisFrameRecord:
        PlayNewDebrisFrame();
        break;
    case ReplayRecordTag::kModelReleasedRecord:
    case ReplayRecordTag::kModelHiddenRecord:
        // A released model is merely hidden, which is the state UndoEvents reverses with Show.
        if (ModelInstance* model = Model(ReadWord())) model->Hide();
        break;
    case ReplayRecordTag::kModelShownRecord:
        if (ModelInstance* model = Model(ReadWord())) model->Show();
        break;
    case ReplayRecordTag::kDebrisRemovedRecord:
        ForgetRemovedDebris();
        break;
    case ReplayRecordTag::kModelMountedRecord:
    case ReplayRecordTag::kPartAttachedRecord: {
        ModelInstance* child = Model(ReadWord());
        ModelInstance* parent = Model(ReadWord());
        if (child && parent) {
            // An attached model leaves its draw list; PlayModelDismounted puts it back on the
            // scene list.
            TakeOffDrawList(child);
            AttachPlaced(parent, child, child->kind, child->variant);
        }
        break;
    }
    case ReplayRecordTag::kModelDismountedRecord:
        PlayModelDismounted();
        break;
    case ReplayRecordTag::kPartDetachedRecord: {
        ModelInstance* part = Model(ReadWord());
        if (part && part->parent) part->parent->DetachChild(part);
        break;
    }
    case ReplayRecordTag::kModelsSwappedRecord: {
        ModelInstance* a = Model(ReadWord());
        ModelInstance* b = Model(ReadWord());
        if (a && b) a->SwapModels(b);
        break;
    }
    case ReplayRecordTag::kAnimationStartRecord:
    case ReplayRecordTag::kAnimationAdvanceRecord:
    case ReplayRecordTag::kAnimationSeekRecord:
        PlayAnimationRecord(tag);
        break;
    default:
        break;
    }
    // The record's end, whatever its playback read.
    dataQueue.read = recordEnd;
    return 1;
}

// --- ticks

void ReplayRecorder::AbortPlayback() {
    // Emptying both queues ends the tick loops and makes PlayTicks stop the playback; the flag
    // keeps a finished match's replay from being armed again.
    aborted = 1;
    dataQueue.read = dataQueue.write;
    tickQueue.read = tickQueue.write;
}

void ReplayRecorder::PlayRecordedTicks(int32_t count) {
    for (int32_t t = 0; t < count && dataQueue.Count() > 0; ++t) {
        // Each tick entry is the ring index where that tick's data ends. If the entries run out
        // first, the remaining data is played as one tick.
        uint32_t end = tickQueue.Count() > 0 ? tickQueue.Pop() : dataQueue.write;
        // The end must be a valid index and lie within the data held. With size 100, read at 90
        // and 30 words held, an end of 10 is 20 words away and passes, while 40 is 50 away and
        // aborts.
        if (end >= uint32_t(dataQueue.size) ||
            Distance(dataQueue, dataQueue.read, end) > uint32_t(dataQueue.Count())) {
            ReportPlaybackProblem(&boxShown, "Replay: Bad tag %x\n", end);
            AbortPlayback();
            break;
        }
        // Ends exactly on `end`, because PlayRecord refuses a record that would cross it. An end
        // equal to the read index is a tick without records.
        while (dataQueue.read != end) {
            if (!PlayRecord(end)) {
                AbortPlayback();
                break;
            }
        }
        // Updated after the tick's records, so the camera sees the models where this tick left
        // them.
        if (playbackCamera) {
            uint32_t word = gInputManager ? gInputManager->ReadControlWord() : 0;
            playbackCamera->Update(word);
        }
        UpdateAnnouncer();
        UpdateSoundListener(nullptr);
    }
}

void ReplayRecorder::PlayTicks(int n) {
    if (playbackStartPending) {
        // A call for no ticks leaves the start pending.
        if (n == 0) return;
        // Another recorder was queued: this one drops its own request, the other becomes the
        // current recorder and starts with the same count.
        if (gPendingReplay && gPendingReplay != this) {
            playing = 0;
            playbackStartPending = 0;
            ReplayRecorder* next = gPendingReplay;
            gReplayRecorder = next;
            gPendingReplay = nullptr;
            next->PlayTicks(n);
            return;
        }
        gPendingReplay = nullptr;
        StartPlayback();
        // The first step plays one pair of ticks whatever n is; later steps also play whole pairs.
        PlayRecordedTicks(2);
    } else {
        if (!playing) return;
        const float s = GetPlaybackSlowMotion(playbackCamera);
        const float total = float(n) + speedCarry;
        // Each pair of ticks costs 2 * s of the count. With s = 2 and n = 3, total 3 gives k = 0
        // and carries 3; the next call has total 6, so k = 1, two ticks are played and 2 is
        // carried.
        const int32_t k = int32_t(total / (2.0f * s));
        speedCarry = total - 2.0f * s * float(k);
        PlayRecordedTicks(2 * k);
    }
    if (playbackCamera) playbackCamera->SetupView();
    AnimateModelTextures();
    playbackStartPending = 0;
    // Goes on while data is left, or at the end of it if holdAtEnd is set, unless a stop was asked
    // for.
    if (!stopRequest && (dataQueue.Count() > 0 || holdAtEnd)) return;
    // Copied first, because StopPlayback may play the remaining ticks itself and set the flag
    // during that.
    const int wasAborted = aborted;
    StopPlayback();
    if (matchOver && !noRepeat && !wasAborted) {
        if (playing) {
            std::printf("NotAgain!\n");
        } else {
            // Arms the window again; the next PlayTicks with a nonzero count starts it from the
            // beginning.
            playing = 1;
            playbackStartPending = 1;
            matchOver = 1;
        }
    } else if (owner && !matchOver) {
        // A replay shown during a match hands over to the owner for a step straight away.
        owner->Step();
    }
}

// --- end

void ReplayRecorder::StopPlayback() {
    if (!playing) return;
    // Pending without a camera means StartPlayback has not run, so there is nothing to undo: the
    // request is dropped here and on the queued recorder.
    if (playbackStartPending && !playbackCamera) {
        playing = 0;
        playbackStartPending = 0;
        if (gPendingReplay) {
            gPendingReplay->playing = 0;
            gPendingReplay->playbackStartPending = 0;
            gPendingReplay = nullptr;
        }
        stopRequest = 0;
        return;
    }
    if (!modelList) {
        if (dataQueue.Count() > 0) {
            // Every model goes to its latest recorded state before play resumes.
            stopRequest = 0;
            // Playing on to the end must not arm a repeat, so noRepeat is forced for the nested
            // call. With stopRequest left set, that call could come back here while data remained.
            const int32_t savedRepeat = noRepeat;
            noRepeat = 1;
            // A count large enough to run the data out: at s = 1 it covers 100000 ticks. Once the
            // data is gone, the nested PlayTicks calls StopPlayback again for the actual clean-up,
            // so this call just returns.
            PlayTicks(100000);
            noRepeat = savedRepeat;
            return;
        }
        if (!matchOver) {
            PauseMatchAudio(0, 1);
            StartMatchClock();
        }
        delete debrisList;
        debrisList = nullptr;
    } else {
        if (mixerPairs) {
            // These mixers were made by TranslateRecord and belong to this playback. The handle is
            // forgotten before the mixer is deleted, so it does not outlive it.
            for (int32_t i = 0; i + 1 < mixerPairs->count; i += 2) {
                AnimationMixer* mixer = ResolveAnimationMixerHandle(Word(mixerPairs->items[i + 1]));
                ForgetAnimationMixerHandle(mixer);
                delete mixer;
            }
            delete mixerPairs;
            mixerPairs = nullptr;
        }
        if (modelPairs) {
            // Riders come off their parents in a pass of their own, before any model is released;
            // each then goes through its own pair.
            for (int32_t i = 0; i + 1 < modelPairs->count; i += 2) {
                ModelInstance* made = Model(Word(modelPairs->items[i + 1]));
                if (made && made->kind == kModelRider && made->parent)
                    made->parent->DetachChild(made);
            }
            for (int32_t i = 0; i + 1 < modelPairs->count; i += 2)
                ReleaseRecordedModel(Model(Word(modelPairs->items[i + 1])));
            delete modelPairs;
            modelPairs = nullptr;
        }
        if (gReplayList.count > 0)
            gReplayRecorder = static_cast<ReplayRecorder*>(gReplayList.items[0]);
        // Drops the triples UndoEvents appended, so repeated runs do not pile them up. The loaded
        // list itself is kept, while the live one is rebuilt at each start.
        if (debrisList) debrisList->count = debrisCountAtCopy;
    }
    if (hiddenModels) {
        for (int32_t i = 0; i < hiddenModels->count; ++i)
            if (ModelInstance* model = Model(Word(hiddenModels->items[i]))) model->Show();
        delete hiddenModels;
        hiddenModels = nullptr;
    }
    // Back to the start of the window, so the played data counts as unread again.
    tickQueue.read = savedTickRead;
    dataQueue.read = savedDataRead;
    if (debrisMap) {
        for (int32_t i = 0; i + 1 < debrisMap->count; i += 2)
            ReleaseRecordedModel(Model(Word(debrisMap->items[i + 1])));
        delete debrisMap;
        debrisMap = nullptr;
    }
    stopRequest = 0;
    playing = 0;
    playbackStartPending = 0;
    // Cleared as well as deleted: a null camera is how the check at the top recognises a playback
    // that has not started.
    delete playbackCamera;
    playbackCamera = nullptr;
}
