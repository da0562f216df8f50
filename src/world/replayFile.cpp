/*
 * Turns a recorder's window into a replay file and back. Saving goes through a copy: MakeCopy
 * duplicates the three rings and lists the present models, debris and riders, and Save writes the
 * copy in a fixed order of fields that LoadReplay must read back in the same order. Loading checks
 * the level header first, then reads the rings and lists, and adds the recorder to the replay list
 * only after all of its checks have passed. Ring entries refer to one another by absolute index,
 * so loading rebuilds each ring at its saved read position. User replays rotate through a small
 * set of slots by way of gNextSaveSlot, which naming a replay moves on and saving then uses to
 * choose the file to delete.
 */
#include "world/replayFile.h"

#include "platform/core/devFile.h"
#include "platform/core/ptrArray.h"
#include "platform/core/stream.h"
#include "platform/shell/main.h"
#include "port/win32/atomicFile.h"
#include "port/win32/file.h"
#include "world/animationLibrary.h"
#include "world/debris.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/modelHandle.h"
#include "world/replayPlayback.h"
#include "world/replayRecorder.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int32_t gNextSaveSlot = 0;

namespace {

// Marks a model list entry as a child of the model listed before it. The bit shares a word with
// the kind, so a part of kind 5 is stored as 0x40000005, and the bit has to be masked off before
// the kind is used, as LoadReplay does.
constexpr uint32_t kPartBit = 0x40000000u;
// Model list words a file may hold (4 per model); more than any level makes.
constexpr int32_t kMaxModelListWords = 4 * 4096;
// Each debris piece takes three words (handle, kind, variant), so this holds 256 pieces.
constexpr int32_t kMaxDebrisWords = 768;

void* Item(uint32_t word) {
    return PtrArray::ToItem(word);
}

uint32_t Handle(ModelInstance* model) {
    return ModelInstanceHandle(model);
}

// Writes one group of four words: handle, kind with the part bit, variant, render state.
// LoadReplay relies on this order and group size when it steps through the list by 4 and checks
// words 1 and 2 of each group.
void AppendModel(PtrArray* list, ModelInstance* model, uint32_t partBit) {
    list->Append(Item(Handle(model)));
    list->Append(Item(uint32_t(model->kind) | partBit));
    list->Append(Item(uint32_t(model->variant)));
    list->Append(Item(uint32_t(model->renderState)));
}

// Models the window's release events keep alive that hang on no draw list and under no
// parent (a cycle's side part swapped for its damaged one): the lists miss them, so they are
// listed on their own, or the loaded replay could not name them.
std::vector<ModelInstance*> KeptUnlistedModels(const RingQueue& events) {
    std::vector<ModelInstance*> kept;
    const int32_t count = events.Count() / kReplayEventWords;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = uint32_t(i * kReplayEventWords);
        // An event starts with its tick, then its tag; for a release event the next word is the
        // model's handle.
        if (events.PeekAt(at + 1) != kModelReleasedRecord) continue;
        ModelInstance* model = ResolveModelInstanceHandle(events.PeekAt(at + 2));
        // A model with a draw list or a parent is left out here because MakeCopy reaches it
        // through the lists, and would otherwise enter it twice. Kinds from 101 up are left out as
        // they are for the draw lists.
        if (!model || model->drawList || model->parent || model->pooled || model->kind >= 101)
            continue;
        // The same model may be named by several release events in the window, but is to be listed
        // once.
        bool seen = false;
        for (ModelInstance* other : kept) seen = seen || other == model;
        if (!seen) kept.push_back(model);
    }
    return kept;
}

// Gives an upper bound, not the exact number: empty items, empty child slots and kinds that
// MakeCopy later skips are counted too. A list of two models with 3 and 0 children gives 5 with
// parts and 2 without. MakeCopy sizes its model list by this, so a filter loosened there still
// fits, but a new source of models must be added to the sum.
int32_t CountModels(const PtrArray* list, bool withParts) {
    if (!list) return 0;
    int32_t count = list->count;
    if (withParts) {
        for (int32_t i = 0; i < list->count; ++i)
            if (auto* model = static_cast<ModelInstance*>(list->items[i]))
                count += model->childCount;
    }
    return count;
}

// An IEEE single with all exponent bits set is an infinity or a NaN. 1.0 is 0x3F800000 and passes;
// 0x7F800000, infinity, does not.
bool IsFinite(uint32_t word) {
    return (word & 0x7F800000u) != 0x7F800000u;
}

// Number of words from one ring index forward to another, wrapping at the end. In a ring of 100
// words, from 90 to 10 is -80 + 100 = 20. Both indices must be below the size, since only one wrap
// is added; callers check that first.
uint32_t Distance(const RingQueue& queue, uint32_t from, uint32_t to) {
    int64_t d = int64_t(to) - int64_t(from);
    if (d < 0) d += queue.size;
    return uint32_t(d);
}

// The float words after the tag of each frame record (1 set = a float).
bool IsFloatWord(uint32_t tag, uint32_t offset, uint32_t arms) {
    switch (tag) {
    case 0:
        return (offset >= 1 && offset <= 7) || offset == 9;
    case 1:
    case 6:
        return offset >= 1 && offset <= 6;
    case 2:
    case 3:
    case 4:
    case 21:
        return offset >= 1 && offset <= 7;
    case 5:
        return offset >= 1 && offset <= 3;
    // The length of this record depends on its arm count: after the four leading floats, every
    // second word from 7 on is a float, one per arm. With 2 arms those are words 7 and 9; with
    // none the upper limit is 5 and no word matches.
    case 7:
        return (offset >= 1 && offset <= 4) ||
               (offset >= 7 && offset <= 5 + 2 * arms && (offset - 7) % 2 == 0);
    case 8:
        return offset >= 1 && offset <= 12;
    default:
        return false;
    }
}

// Reads a ring in its stream form into the queue; the fault or null.
const char* LoadQueue(Stream* stream, RingQueue* queue, const char* which, char* fault,
                      std::size_t faultSize) {
    uint32_t read = 0;
    uint32_t write = 0;
    if (Stream::ReadInt32(stream, &read) != 4 || Stream::ReadInt32(stream, &write) != 4) {
        std::snprintf(fault, faultSize, "the %s ring's indices are cut short", which);
        return fault;
    }
    // Both indices must lie inside the ring before Distance and the queue use them.
    if (read >= uint32_t(queue->size) || write >= uint32_t(queue->size)) {
        std::snprintf(fault, faultSize, "the %s ring's indices %u, %u lie outside its %d words",
                      which, read, write, queue->size);
        return fault;
    }
    // Starts the empty queue at the saved read index instead of 0, so each pushed word lands on
    // the index it had when saved. Tick entries are absolute indices into the data ring, and
    // events hold absolute indices into the tick ring, so a shifted ring would break both.
    queue->read = queue->write = read;
    const uint32_t count = Distance(*queue, read, write);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word = 0;
        if (Stream::ReadInt32(stream, &word) != 4) {
            std::snprintf(fault, faultSize, "the %s ring holds %u of its %u words", which, i,
                          count);
            return fault;
        }
        queue->Push(word);
    }
    return nullptr;
}

// Reads a word count and then that many words; returns the fault or null. On a fault the output
// may be partly filled and is not to be used.
const char* LoadArray(Stream* stream, std::vector<uint32_t>* out, int32_t limit, int32_t group,
                      const char* which, char* fault, std::size_t faultSize) {
    int32_t count = 0;
    if (Stream::ReadInt32(stream, &count) != 4) {
        std::snprintf(fault, faultSize, "the %s count is cut short", which);
        return fault;
    }
    // The limit is tested before the resize, so a damaged count cannot ask for a huge allocation.
    // The group test keeps later loops that step by whole groups inside the array: 10 words in
    // groups of 4 are refused.
    if (count < 0 || count > limit || count % group != 0) {
        std::snprintf(fault, faultSize, "the %s holds %d words (at most %d, in groups of %d)",
                      which, count, limit, group);
        return fault;
    }
    out->resize(std::size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        if (Stream::ReadInt32(stream, &(*out)[std::size_t(i)]) != 4) {
            std::snprintf(fault, faultSize, "the %s holds %d of its %d words", which, i, count);
            return fault;
        }
    }
    return nullptr;
}

// Checks a loaded window word by word: ticks inside the data, records of known tags and
// lengths ending at their tick's end, events inside the ticks, finite floats, known kinds.
const char* CheckWindow(const ReplayRecorder& replay, char* fault, std::size_t faultSize) {
    const RingQueue& ticks = replay.tickQueue;
    const RingQueue& data = replay.dataQueue;
    const RingQueue& events = replay.eventQueue;
    const uint32_t dataCount = uint32_t(data.Count());
    uint32_t previous = 0;
    const uint32_t tickCount = uint32_t(ticks.Count());
    uint32_t at = 0;
    // Runs one pass more than there are ticks, because a tick's data ends where the next one
    // starts. With ticks at offsets 0, 10 and 25 in 40 words of data, the passes cover 0-0, 0-10,
    // 10-25 and 25-40; the last pass takes the data end as its limit.
    for (uint32_t t = 0; t <= tickCount; ++t) {
        uint32_t end = dataCount;
        if (t < tickCount) {
            const uint32_t entry = ticks.PeekAt(t);
            if (entry >= uint32_t(data.size)) {
                std::snprintf(fault, faultSize, "tick %u starts at word %u, outside the data", t,
                              entry);
                return fault;
            }
            // Turns the absolute index into an offset from the oldest word, the form PeekAt takes.
            // Offsets may repeat, which is a tick without data, but may not go back.
            end = Distance(data, data.read, entry);
            if (end > dataCount || end < previous) {
                std::snprintf(fault, faultSize, "tick %u starts at word %u, out of order", t,
                              entry);
                return fault;
            }
            previous = end;
        }
        while (at < end) {
            const uint32_t tag = data.PeekAt(at);
            // The words left in this tick are passed as the limit, so a negative answer covers a
            // record that would run into the next tick. The result excludes the tag word, which is
            // why the step below adds 1.
            const int32_t words = ReplayRecordWords(data, at, end - at);
            if (words < 0) {
                std::snprintf(fault, faultSize,
                              "a record of tag %x at data word %u does not fit tick %u", tag, at,
                              t);
                return fault;
            }
            // Only the flail record has a variable number of floats; its arm count is read after
            // the length check has shown that the record fits.
            const uint32_t arms = tag == TagWord(ReplayRecordTag::kFlailFrameRecord)
                                      ? data.PeekAt(at + 1 + kFlailArmCountWord)
                                      : 0;
            for (uint32_t w = 1; w <= uint32_t(words); ++w) {
                if (IsFloatWord(tag, w, arms) && !IsFinite(data.PeekAt(at + w))) {
                    std::snprintf(fault, faultSize,
                                  "a record of tag %x holds a float that is not finite", tag);
                    return fault;
                }
            }
            // Relies on the numbering of the tags: those from the animation start record up carry
            // an animation number in their second word, and it must be below kAnimationCount.
            if (tag >= TagWord(ReplayRecordTag::kAnimationStartRecord)) {
                const uint32_t id = data.PeekAt(at + 2);
                if (id >= uint32_t(kAnimationCount)) {
                    std::snprintf(fault, faultSize, "a record names animation %u", id);
                    return fault;
                }
            }
            at += 1u + uint32_t(words);
        }
    }
    // Must come before the loop, which reads several words of each event and would run past the
    // end on a partial one.
    if (events.Count() % kReplayEventWords != 0) {
        std::snprintf(fault, faultSize, "the event ring holds %d words, not whole events",
                      events.Count());
        return fault;
    }
    for (int32_t e = 0; e < events.Count(); e += kReplayEventWords) {
        const uint32_t tick = events.PeekAt(uint32_t(e));
        const uint32_t tag = events.PeekAt(uint32_t(e + 1));
        // A distance equal to the tick count is allowed: it is the write position, one past the
        // last finished tick.
        if (tick >= uint32_t(ticks.size) ||
            Distance(ticks, ticks.read, tick) > uint32_t(ticks.Count())) {
            std::snprintf(fault, faultSize, "an event of tick %u lies outside the ticks", tick);
            return fault;
        }
        if (tag < kModelRetiredRecord || tag > kModelsSwappedRecord) {
            std::snprintf(fault, faultSize, "an event has the tag %x", tag);
            return fault;
        }
        // These three kinds of event carry a model kind and variant in words 4 and 5, so the pair
        // must name a known model.
        if (tag == kDebrisRemovedRecord || tag == kPartDetachedRecord ||
            tag == kModelsSwappedRecord) {
            const int32_t kind = int32_t(events.PeekAt(uint32_t(e + 4)));
            const int32_t variant = int32_t(events.PeekAt(uint32_t(e + 5)));
            if (!IsModelKindAndVariant(kind, variant)) {
                std::snprintf(fault, faultSize, "an event names model kind %d variant %d", kind,
                              variant);
                return fault;
            }
        }
    }
    return nullptr;
}

} // namespace

// --- copy and save

ReplayRecorder* ReplayRecorder::MakeCopy() {
    // The copy's rings must have the same sizes as the source's, since the indices stored in them
    // are only valid for that size; a mismatch in the data or tick ring gives null.
    auto* copy = new ReplayRecorder(eventQueue.size - 1);
    if (copy->dataQueue.size != dataQueue.size || copy->tickQueue.size != tickQueue.size) {
        delete copy;
        return nullptr;
    }
    AddToReplayList(copy);
    copy->eventQueue.CopyFrom(&eventQueue);
    copy->tickQueue.CopyFrom(&tickQueue);
    copy->dataQueue.CopyFrom(&dataQueue);

    const std::vector<ModelInstance*> kept = KeptUnlistedModels(eventQueue);
    // Scene models are counted with their parts because the loop below lists each child as an
    // entry of its own. The factor 4 is the group size of AppendModel.
    const int32_t models = CountModels(gPanelModels, false) + CountModels(gSceneModels, true) +
                           CountModels(gWallModels, false) + int32_t(kept.size());
    copy->modelList = new PtrArray(4 * models + 4);
    if (gPanelModels) {
        for (int32_t i = 0; i < gPanelModels->count; ++i) {
            auto* model = static_cast<ModelInstance*>(gPanelModels->items[i]);
            if (model && model->kind != 1 && model->kind < 101)
                AppendModel(copy->modelList, model, 0);
        }
    }
    if (gSceneModels) {
        for (int32_t i = 0; i < gSceneModels->count; ++i) {
            auto* model = static_cast<ModelInstance*>(gSceneModels->items[i]);
            if (!model || model->kind >= 101) continue;
            AppendModel(copy->modelList, model, 0);
            // Parts follow their parent directly, so the part bit alone is enough to tell which
            // model they belong to.
            for (int32_t c = 0; c < model->childCount; ++c)
                if (model->children[c]) AppendModel(copy->modelList, model->children[c], kPartBit);
        }
    }
    if (gWallModels) {
        for (int32_t i = 0; i < gWallModels->count; ++i) {
            auto* model = static_cast<ModelInstance*>(gWallModels->items[i]);
            if (model && model->kind != 1 && model->kind < 101)
                AppendModel(copy->modelList, model, 0);
        }
    }

    for (ModelInstance* model : kept) AppendModel(copy->modelList, model, 0);

    copy->debrisList = new PtrArray(kMaxDebrisWords);
    for (ListNode* node = gDebris.head; node; node = node->next) {
        ModelInstance* model = static_cast<Debris*>(node)->model;
        if (!model) continue;
        if (model->kind >= 65536 || model->kind < 0) {
            ReportError(0, "Error", "Replay: Bad Debris");
            continue;
        }
        // Stops when a whole group of three no longer fits, so the list is cut between pieces and
        // not inside one. At 765 words the last piece still fits; at 768 the loop ends.
        if (copy->debrisList->count + 3 > copy->debrisList->capacity) break;
        copy->debrisList->Append(Item(Handle(model)));
        copy->debrisList->Append(Item(uint32_t(model->kind)));
        copy->debrisList->Append(Item(uint32_t(model->variant)));
    }
    // Counted in words, not pieces; LoadReplay sets it the same way.
    copy->debrisCountAtCopy = copy->debrisList->count;

    // The viewing order: the main chase camera's rider first, then on through the riders.
    ModelInstance* riders[6] = {};
    const int32_t count = CollectRiderModels(riders, 6);
    int32_t first = 0;
    ModelInstance* followed = nullptr;
    if (gChaseCamera && gChaseCamera->target)
        followed = GetRiderBodyModel(RiderOfObject(gChaseCamera->target));
    // The test for a null rider keeps an empty slot from matching when no rider is followed; the
    // order then starts at 0.
    for (int32_t i = 0; i < count; ++i)
        if (riders[i] && riders[i] == followed) first = i;
    int32_t stored = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Starts at the followed rider and wraps: with 4 riders and first = 2 the order is 2, 3,
        // 0, 1. Empty slots are skipped without leaving a gap, since a zero handle ends the list.
        ModelInstance* rider = riders[(first + i) % count];
        if (rider) copy->viewedRiders[stored++] = Handle(rider);
    }
    // At most six riders are stored, so the closing zero falls at index 6 at the latest.
    copy->viewedRiders[stored] = 0;
    copy->viewedObject = viewedObject;
    return copy;
}

// Writes header, event, tick and data rings, model list, viewing order, viewed object and debris
// list; LoadReplay reads them in this order, so both must change together. Each write stands to
// the left of the &&, so the later ones are still tried after a failure, and the result is 1 only
// if all succeeded.
int ReplayRecorder::Save(Stream* stream) {
    if (!stream) return 0;
    const int32_t header[3] = {gGameMode, gCircuit - 1, gLevelNumber};
    int ok = 1;
    for (const int32_t& word : header) ok = Stream::WriteInt32(stream, &word) == 4 && ok;
    ok = eventQueue.Save(stream) && ok;
    ok = tickQueue.Save(stream) && ok;
    ok = dataQueue.Save(stream) && ok;
    // Stands in for a list the recorder does not have, so the fields after it keep their place in
    // the file.
    PtrArray none(0);
    ok = (modelList ? modelList : &none)->Write(stream) && ok;
    for (const uint32_t& word : viewedRiders) ok = Stream::WriteInt32(stream, &word) == 4 && ok;
    ok = Stream::WriteInt32(stream, &viewedObject) == 4 && ok;
    ok = (debrisList ? debrisList : &none)->Write(stream) && ok;
    return ok;
}

// --- load

ReplayRecorder* LoadReplay(Stream* stream, const char* name, ReplayRefusalReport report) {
    if (!stream) return nullptr;
    int32_t header[3] = {};
    for (int32_t& word : header)
        if (Stream::ReadInt32(stream, &word) != 4) return nullptr;
    // The rings and handles only make sense on the level they were recorded on. The circuit is
    // compared less 1, as Save writes it.
    if (header[0] != gGameMode || header[1] != gCircuit - 1 || header[2] != gLevelNumber)
        return nullptr;

    // The recorder is made first because the saved ring indices are checked against the sizes of
    // its rings.
    auto* replay = new ReplayRecorder(kReplayWindowTicks);
    char fault[160] = {};
    const char* problem = LoadQueue(stream, &replay->eventQueue, "event", fault, sizeof fault);
    if (!problem) problem = LoadQueue(stream, &replay->tickQueue, "tick", fault, sizeof fault);
    if (!problem) problem = LoadQueue(stream, &replay->dataQueue, "data", fault, sizeof fault);
    std::vector<uint32_t> models;
    if (!problem)
        problem =
            LoadArray(stream, &models, kMaxModelListWords, 4, "model list", fault, sizeof fault);
    // Seven words of viewing order, then the viewed object in the last.
    uint32_t viewed[8] = {};
    if (!problem) {
        for (uint32_t& word : viewed) {
            if (Stream::ReadInt32(stream, &word) != 4) {
                problem = "the riders' viewing order is cut short";
                break;
            }
        }
    }
    std::vector<uint32_t> debris;
    if (!problem)
        problem =
            LoadArray(stream, &debris, kMaxDebrisWords, 3, "debris list", fault, sizeof fault);
    if (!problem) {
        for (std::size_t i = 0; i < models.size() && !problem; i += 4) {
            // The part bit is stripped before the check, as no valid kind is expected to contain
            // it.
            const int32_t kind = int32_t(models[i + 1] & ~kPartBit);
            if (!IsModelKindAndVariant(kind, int32_t(models[i + 2]))) {
                std::snprintf(fault, sizeof fault, "the model list names kind %d variant %d", kind,
                              int32_t(models[i + 2]));
                problem = fault;
            }
        }
        for (std::size_t i = 0; i < debris.size() && !problem; i += 3) {
            if (!IsModelKindAndVariant(int32_t(debris[i + 1]), int32_t(debris[i + 2]))) {
                std::snprintf(fault, sizeof fault, "the debris list names kind %d variant %d",
                              int32_t(debris[i + 1]), int32_t(debris[i + 2]));
                problem = fault;
            }
        }
    }
    if (!problem) {
        // Forces an ending zero and clears whatever follows the first zero, so 5, 0, 9 becomes 5,
        // 0, 0. The viewed object in word 7 is left alone.
        viewed[6] = 0;
        bool ended = false;
        for (int i = 0; i < 7; ++i) {
            if (!viewed[i]) ended = true;
            if (ended) viewed[i] = 0;
        }
    }
    if (!problem) problem = CheckWindow(*replay, fault, sizeof fault);
    // Comes last, so a replay with any earlier fault is deleted below without having been put on
    // the list.
    if (!problem && !AddToReplayList(replay)) problem = "three replays are held already";
    if (problem) {
        if (report == ReplayRefusalReport::kStandardError)
            std::fprintf(stderr, "Replay file %s is refused: %s; it is skipped.\n",
                         name ? name : "", problem);
        else
            ReportError(0, "Error", "Replay file %s is refused: %s.\n", name ? name : "", problem);
        delete replay;
        return nullptr;
    }
    replay->modelList = new PtrArray(int32_t(models.size()) + 4);
    for (uint32_t word : models) replay->modelList->Append(Item(word));
    for (int i = 0; i < 7; ++i) replay->viewedRiders[i] = viewed[i];
    replay->viewedObject = viewed[7];
    // Beyond the pieces from the file there is room for three more words per word in the event
    // ring; debrisCountAtCopy records where the file's own pieces end.
    replay->debrisList = new PtrArray(kMaxDebrisWords + 3 * replay->eventQueue.Count());
    for (uint32_t word : debris) replay->debrisList->Append(Item(word));
    replay->debrisCountAtCopy = replay->debrisList->count;
    return replay;
}

// --- user replays

void MakeReplayPath(char* out, std::size_t outSize, const char* name) {
    if (!MakePath(out, nullptr, kReplayDirectory, name, nullptr, outSize)) out[0] = '\0';
}

void NextUserReplayName(char* out, std::size_t outSize) {
    // A slot outside 0-6 starts again at 0.
    if (gNextSaveSlot < 0 || gNextSaveSlot >= kUserReplaySlots) gNextSaveSlot = 0;
    const int32_t start = gNextSaveSlot;
    do {
        std::snprintf(out, outSize, "user%x.rep", unsigned(gNextSaveSlot));
        // Moves on before the file is tried, so on return the slot is the one after the name
        // given. If slot 5 is free, the name is user5.rep and the next slot 6. If all seven files
        // exist, a search from 5 ends on user4.rep with the slot back at 5.
        gNextSaveSlot = (gNextSaveSlot + 1) % kUserReplaySlots;
        std::FILE* file = OpenDataFile(kReplayDirectory, out, nullptr, "rb");
        if (!file) return;
        std::fclose(file);
    } while (gNextSaveSlot != start);
}

int SaveUserReplay() {
    if (!gReplayRecorder) return 0;
    char name[32];
    NextUserReplayName(name, sizeof name);
    char path[kPathBufferSize];
    if (gRootDirectory.empty() ||
        !MakePath(path, gRootDirectory.c_str(), kReplayDirectory, name, nullptr))
        return 0;
    char directory[kPathBufferSize];
    // The directory must exist before the writer opens its file in it. The result is not tested
    // here, as a missing file from the writer ends the save anyway.
    if (MakePath(directory, gRootDirectory.c_str(), kReplayDirectory, nullptr, nullptr))
        port::win32::CreateDirectory(directory);
    port::win32::AtomicFileWriter writer(port::win32::ResolvePath(path));
    if (!writer.File()) return 0;
    // Saving works on a copy because the model, debris and rider lists are gathered by MakeCopy;
    // the copy is needed only for the write and is deleted whatever the result.
    ReplayRecorder* copy = gReplayRecorder->MakeCopy();
    int ok = 0;
    if (copy) {
        FileStream stream(writer.File());
        ok = copy->Save(&stream);
        delete copy;
    }
    // The stream has gone out of scope by now, so the commit comes after its last use of the file.
    if (!ok || !writer.Commit()) return 0;
    // The oldest replay goes only once the new one is safely written.
    char next[32];
    // NextUserReplayName has already moved gNextSaveSlot past the slot just written: after saving
    // user6.rep it is 0, and user0.rep is deleted. That leaves a free slot for the next search to
    // find.
    std::snprintf(next, sizeof next, "user%x.rep", unsigned(gNextSaveSlot));
    char nextPath[kPathBufferSize];
    MakeReplayPath(nextPath, sizeof nextPath, next);
    if (nextPath[0]) port::win32::DeleteFile(nextPath);
    return 1;
}
