/*
 * Keeps one cache slot per model file, numbered by a table of file names built at compile time,
 * and loads, copies and frees the clumps in those slots. A load fills a slot once;
 * DuplicateModelTriple then hands out copies while the original stays in its slot until
 * DestroyAllModels. The position of a name in the table is the model's index, so the order of the
 * calls in BuildTable matters as much as the names. Start-up empties the slots and makes missing
 * draw lists; shut-down frees the models first, then the floor and the lists.
 */
#include "front/models/modelCache.h"

#include "front/models/builtModels.h"
#include "front/models/modelFiles.h"
#include "front/models/modelInstance.h"
#include "front/models/modelKinds.h"
#include "platform/core/gameAssert.h"
#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"

#include <cstdio>

using namespace port::rwl;

namespace {

constexpr const char* kSource = "modeler";

// Builds the table by its families at compile time.
class TableBuilder {
public:
    constexpr explicit TableBuilder(ModelFileTable& table) : table_(table) {}

    // Joins the pieces, adds the extension and moves on to the next slot. As the table is a
    // compile-time constant, a write past a name's space or past the last slot stops the build.
    constexpr void Name(std::initializer_list<const char*> pieces) {
        char* out = table_.names[next_++];
        int n = 0;
        for (const char* piece : pieces)
            for (const char* c = piece; *c; ++c) out[n++] = *c;
        for (const char* c = ".rwx"; *c; ++c) out[n++] = *c;
        out[n] = 0;
    }
    // Takes up a slot with just ".rwx" in it, so that the names after it keep their index.
    constexpr void Bare() { Name({}); }
    // A triple "<base><H|M|L>.rwx" (or with the given level letters).
    constexpr void Triple(const char* base, const char* h = "H", const char* m = "M",
                          const char* l = "L") {
        Name({base, h});
        Name({base, m});
        Name({base, l});
    }
    constexpr void BareTriple() {
        Bare();
        Bare();
        Bare();
    }
    constexpr int Count() const { return next_; }

private:
    ModelFileTable& table_;
    int next_ = 0;
};

constexpr const char* kNumbers[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};

// Inserting, dropping or moving a name shifts the index of everything behind it. Levels of one
// model must stay adjacent in the order high, medium, low, because the triple functions address
// them as index, index + 1 and index + 2.
constexpr ModelFileTable BuildTable() {
    ModelFileTable table{};
    TableBuilder b(table);
    b.Name({"wall"});
    b.Name({"wallM"});
    b.Name({"wallL"});
    // Cycle parts: part, then model, then level.
    const char* parts[] = {"cu", "ru", "lu", "cd", "rd", "ld", "eru", "elu", "erd", "eld"};
    // The index is 3 + (part * 10 + model) * 3 + level, counting from 0. Part 6 of model 9 at the
    // high level is 3 + 69 * 3 = 210, "rk10eruH.rwx".
    for (int part = 0; part < 10; ++part)
        for (int model = 0; model < 10; ++model) {
            // Three-letter parts of model 10 drop the t, which keeps the name at eight characters
            // before the extension: "rk10eruH" beside "rkt9eruH".
            bool shortPrefix = part >= 6 && model == 9;
            const char* prefix = shortPrefix ? "rk" : "rkt";
            b.Name({prefix, kNumbers[model], parts[part], "H"});
            b.Name({prefix, kNumbers[model], parts[part], "M"});
            b.Name({prefix, kNumbers[model], parts[part], "L"});
        }
    const char* singles[] = {"sh", "shl", "shr", "shb", "s"};
    // One file per model here and no levels, so these slots are not for the triple functions.
    for (const char* ending : singles)
        for (int model = 0; model < 10; ++model) b.Name({"rkt", kNumbers[model], ending});
    const char* debris[] = {"battery", "gear",   "hose",  "oilfiltr", "muffler",  "radiator",
                            "beercan", "boxers", "bra",   "cooler",   "painting", "pizza",
                            "plate",   "6pakh",  "teddy", "wine",     "bombdeb"};
    for (const char* name : debris) b.Name({name});
    b.Name({"f_posth"});
    b.Name({"f_postm"});
    b.Name({"f_postl"});
    b.Name({"f_armH"});
    b.Name({"f_armM"});
    // The arm has no low file; the bare slot keeps its group three wide.
    b.Bare();
    const char* bombs[] = {"Norml",  "Wreck", "Super", "Screw", "Hocky",
                           "Sticky", "Beach", "Cont",  "Prox",  "Dyno"};
    for (const char* bomb : bombs) {
        b.Name({"B", bomb, "H"});
        b.Name({"B", bomb, "M"});
        b.Name({"B", bomb, "L"});
    }
    b.Name({"bombShad"});
    b.Name({"bombShdM"});
    b.Name({"bombShdL"});
    // Written out in full because the level endings follow no single pattern: "cable1M" adds a
    // letter, "cabfatlm" also loses one from "cablfatl". The list is still 13 groups of three.
    const char* cables[] = {"cable1",   "cable1M",  "cable1L",  "cablfatl", "cabfatlm", "cabfatll",
                            "cablthnl", "cabthnlm", "cabthnlr", "cablspkl", "cabspklm", "cabspkll",
                            "cablshkl", "cabshklm", "cabshkll", "cablbunl", "cabbunlm", "cabbunll",
                            "cable2",   "cable2M",  "cable2L",  "cablfatr", "cabfatrm", "cabfatrl",
                            "cablthnr", "cabthnrm", "cabthnrl", "cablspkr", "cabspkrm", "cabspkrl",
                            "cablshkr", "cabshkrm", "cabshkrl", "cablbunr", "cabbunrm", "cabbunrl",
                            "cablShad", "cablShdM", "cablShdL"};
    for (const char* name : cables) b.Name({name});
    const char* pylons[] = {"pylstat", "pylstu", "pylcor", "pylspk",
                            "pylspn",  "pylhrp", "pylmku", "pylmkl"};
    for (const char* pylon : pylons) b.Triple(pylon);
    b.Name({"pylbase"});
    b.Name({"pylgrass"});
    b.Name({"pylcemnt"});
    b.Name({"pylmud"});
    // Not in numeric order: the second triple holds the rider3 files and the third the rider2
    // files.
    const char* riders[] = {"1", "3", "2", "4", "5", "6", "7", "8", "9"};
    for (const char* rider : riders) {
        b.Name({"rider", rider, "H"});
        b.Name({"rider", rider, "M"});
        b.Name({"rider", rider, "L"});
    }
    b.Name({"rideShad"});
    b.Name({"rideRShd"});
    b.Name({"rideFShd"});
    const char* hooks[] = {"hook", "HSpike", "HClaw", "HMag", "HDart", "HSuck"};
    // The high level has no letter: "hook.rwx", "hookM.rwx", "hookL.rwx".
    for (const char* hook : hooks) b.Triple(hook, "", "M", "L");
    const char* spools[] = {"SPEmpty", "SPNorm",  "SPHeavy", "SPFine",
                            "SPSpike", "SPShrnk", "SPBung"};
    for (const char* spool : spools) b.Triple(spool);
    const char* hoops[] = {"shoop", "mhoop", "lhoop"};
    for (const char* hoop : hoops) {
        b.Name({hoop, "h"});
        b.Name({hoop, "m"});
        b.Bare();
    }
    const char* colourHoops[] = {"sbhoop", "mbhoop", "lbhoop", "srhoop", "mrhoop",
                                 "lrhoop", "syhoop", "myhoop", "lyhoop"};
    for (const char* hoop : colourHoops) b.Triple(hoop, "h", "m", "l");
    b.Triple("hrpgun", "h", "m", "l");
    b.Triple("hrpgnd", "h", "m", "l");
    const char* props[] = {"shard",    "grass",    "cement",  "dirt",    "spark",  "pntcool",
                           "pntrepel", "pntstlth", "pntaero", "pntacid", "pntred", "pntblue"};
    for (const char* name : props) b.Name({name});
    const char* flames[] = {"flame1",  "flamem", "flames",  "flameb", "flamebm",
                            "flamebs", "flamer", "flamerm", "flamers"};
    for (const char* flame : flames) {
        b.Name({flame, "H"});
        b.Name({flame, "M"});
        b.Bare();
    }
    b.Name({"explode1"});
    b.Name({"explode2"});
    b.Triple("dispnsr");
    b.Triple("goalnet", "", "M", "L");
    b.Triple("goalnt2", "", "M", "L");
    b.Name({"goalflH"});
    b.Name({"goalflM"});
    b.Bare();
    // Pop-up walls: pop1, then groups of a blank triple and three sizes.
    b.Name({"pop1h"});
    b.Name({"pop1m"});
    b.Bare();
    const char* popGroups[] = {"pop", "slow", "fast"};
    // Each group takes 12 slots. The blank triple in front makes the offset within a group size *
    // 3, so "pop2h.rwx" is 6 slots after the start of its group.
    for (const char* group : popGroups) {
        b.BareTriple();
        for (int size = 1; size < 4; ++size) {
            b.Name({group, kNumbers[size], "h"});
            b.Name({group, kNumbers[size], "m"});
            b.Bare();
        }
    }
    b.Triple("blower", "", "M", "L");
    b.Name({"smoke"});
    // Eight of these names already stand among the debris above. The cache goes by index and not
    // by name, so each slot reads and owns its own clump.
    const char* lastProps[] = {"6pack", "bra",   "boxers", "cooler", "painting",
                               "pizza", "plate", "teddy",  "wine",   "first"};
    for (const char* name : lastProps) b.Name({name});
    // A wrong count gives back an empty table, which turns a silent shift of indices into a
    // failure of the static_assert below.
    return b.Count() == kModelFileCount ? table : ModelFileTable{};
}

constexpr bool TableIsFull(const ModelFileTable& table) {
    return table.names[kModelFileCount - 1][0] != 0;
}

// Counts attempts, whether or not a clump came back; copies made in memory do not count, and
// nothing here resets it.
int32_t gFileReads = 0;

RwlClump* ReadModel(int index) {
    ++gFileReads;
    return LoadModelClump(kModelFileTable[index]);
}

// The span covers the whole triple: the last index allowed for a triple is kModelFileCount - 3.
bool ValidIndex(int index, int span = 1) {
    return index >= 0 && index + span <= kModelFileCount;
}

} // namespace

constexpr ModelFileTable kModelFileTable = BuildTable();
static_assert(TableIsFull(kModelFileTable), "every model file entry is named");

ModelCacheEntry gModelCache[kModelFileCount];
Scene3D* gModelScene = nullptr;
// The lists exist from the start, so that objects made before the model manager starts
// (level tests, tools) find them; the start-up makes any that the shut-down deleted.
PtrArray* gFloorModels = new PtrArray(4);
PtrArray* gPanelModels = new PtrArray(256);
PtrArray* gWallModels = new PtrArray(256);
PtrArray* gSceneModels = new PtrArray(512);

int32_t ModelFileReadCount() {
    return gFileReads;
}

// The slot is marked loaded even when the read gave no clump, so a failed file is not tried again
// on each call.
void LoadCachedModel(int index) {
    if (!ValidIndex(index)) return;
    ModelCacheEntry& entry = gModelCache[index];
    if (entry.loaded || entry.clump) return;
    entry.clump = ReadModel(index);
    entry.loaded = 1;
}

// The index must be that of the high level, and its slot alone decides whether the triple counts
// as loaded. If LoadCachedModel filled that slot earlier, this returns with the other two unread.
void LoadCachedModelTriple(int index) {
    if (!ValidIndex(index, 3)) return;
    ModelCacheEntry* e = &gModelCache[index];
    if (e[0].loaded || e[0].clump) return;
    if (gModelDetail != 0) {
        for (int i = 0; i < 3; ++i) {
            e[i].clump = ReadModel(index + i);
            e[i].loaded = 1;
        }
    } else {
        e[1].clump = ReadModel(index + 1);
        // At detail 0 the high slot gets a copy of the medium model, which saves one file read;
        // the high file is read only if the medium one gave nothing. It has to be a copy, since
        // DestroyAllModels destroys the clump of each slot separately.
        e[0].clump = e[1].clump ? RwlDuplicateClump(e[1].clump) : ReadModel(index);
        e[2].clump = ReadModel(index + 2);
        e[0].loaded = e[1].loaded = e[2].loaded = 1;
    }
    if (e[2].clump) RwlSetClumpFlags(e[2].clump, 4);
}

// Loads nothing itself: a slot not yet filled, or outside the table, gives null. Levels the caller
// does not want are passed as null pointers and skipped. The cache keeps the originals.
void DuplicateModelTriple(int index, RwlClump** high, RwlClump** medium, RwlClump** low) {
    RwlClump** out[3] = {high, medium, low};
    for (int i = 0; i < 3; ++i) {
        if (!out[i]) continue;
        *out[i] = nullptr;
        if (ValidIndex(index + i) && gModelCache[index + i].clump)
            *out[i] = RwlDuplicateClump(gModelCache[index + i].clump);
    }
}

void InitModelManager() {
    if (!gFloorModels) gFloorModels = new PtrArray(4);
    if (!gPanelModels) gPanelModels = new PtrArray(256);
    if (!gWallModels) gWallModels = new PtrArray(256);
    if (!gSceneModels) gSceneModels = new PtrArray(512);
    // Overwrites the slots without freeing what they hold, so a filled cache has to go through
    // DestroyAllModels first.
    for (ModelCacheEntry& entry : gModelCache) entry = ModelCacheEntry{};
    ClearModelKindState();
    gUseBinaryModels = 1;
}

void DestroyAllModels() {
    for (int i = kModelFileCount - 1; i >= 0; --i) {
        ModelCacheEntry& entry = gModelCache[i];
        if (entry.pool) {
            // Takes the first item until the pool is empty; Remove is what lowers the count and
            // ends the loop. The instance is out of the pool and no longer marked as pooled by the
            // time its destructor runs.
            while (entry.pool->count > 0) {
                auto* instance = static_cast<ModelInstance*>(entry.pool->items[0]);
                entry.pool->Remove(instance);
                instance->pooled = 0;
                delete instance;
            }
            delete entry.pool;
            entry.pool = nullptr;
        }
        if (entry.clump) {
            RwlDestroyClump(entry.clump);
            entry.clump = nullptr;
            entry.loaded = 0;
        }
    }
    DestroyModelKindState();
}

// The models go first, so that pooled instances are already deleted when the lists are checked for
// leftovers.
void ShutdownModelManager() {
    DestroyAllModels();
    ForgetModelSceneAndFloor();
    // Holds the addresses of the global pointers, so that the globals themselves become null.
    // InitModelManager relies on that to make new lists, and a repeated shut-down skips them.
    PtrArray** lists[] = {&gFloorModels, &gPanelModels, &gWallModels, &gSceneModels};
    for (PtrArray** list : lists) {
        if (!*list) continue;
        if ((*list)->count != 0) {
            // An object that never gave its model back: the box, and which models on stderr.
            AssertionFailed(kSource, __LINE__);
            std::fprintf(stderr, "modeler: %d model instances still listed at shut-down:",
                         static_cast<int>((*list)->count));
            // The instances still listed outlive the list: they must not point at it.
            for (int i = 0; i < (*list)->count; ++i) {
                auto* instance = static_cast<ModelInstance*>((*list)->items[i]);
                std::fprintf(stderr, " kind %d variant %d", static_cast<int>(instance->kind),
                             static_cast<int>(instance->variant));
                instance->drawList = nullptr;
            }
            std::fprintf(stderr, "\n");
        }
        delete *list;
        *list = nullptr;
    }
}
