// The computer riders' sweep: every single-player sample level of every mode (or those asked
// for), the player idle, the countdown played, for several seeds; each match runs in a process
// of its own (this program again, with --sweep-one), several at a time, and leaves one line in
// a file. Prints a line per match and a verdict per level against what the computer riders
// must manage:
//   race: every racer completes all laps, at 2 minutes a lap or less on average, in 9 of 10 runs;
//         none is knocked out by its own falls before it finishes (one knocked out after
//         its finish, milling about while the others race on, is counted apart);
//   ball: the computer side scores 2 goals per 5 minutes on average, and on the training and
//         first circuits reaches the points to win before the time runs out in 6 of 10 runs;
//   war:  the idle player is taken down (knocked off its cycle by a computer rider: a scored
//         knock-off, or one by a rider on foot or thrown that touched it) in every run;
//   all:  no computer rider is mounted below speed 1 for more than 10 s at a time, none goes
//         30 s without progress (a racer through no gate, a ball or war rider no nearer to
//         what it goes for, nothing caught or let go), and none is left lying for good
//         (knocked down while its controller hands it no word). A rider standing still by its
//         personality (an idle step on foot) and one within 2 units of what it goes for (it
//         has arrived, say beside the player lying where it was knocked off) are not without
//         progress: they cannot get nearer, and waiting is what they are meant to do.
// Run it from an optimised build:
//   bench_ai --sweep [--seeds N] [--seed FIRST] [--jobs J] [--mode ball|race|war]
//                    [--level rb0101 ...] [--verbose: the matches' own logs on stderr]
// With VESKER_AI_TRACE=N in the environment (and --verbose) each match writes what computer
// rider N does twice a second (every VESKER_AI_TRACE_EVERY ticks) to stderr; with VESKER_AI_MAP
// set as well it first lists the arena's walls, pop-up walls, gates and pillars.
#include "aiSweep.h"

#include "animationData.h"
#include "front/models/modelCache.h"
#include "match/ai/aiMatchRun.h"
#include "platform/core/settings.h"
#include "platform/display/scene3D.h"
#include "port/rwl/rwl.h"
#include "viewData.h"
#include "world/frontServices.h"

#include "port/win32/spawn.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace aisweep {
namespace {

constexpr uint32_t kFirstSeed = 777777; // the game's own
// Seeds a few ticks apart draw nearly the same random values (the draw adds the seed to the
// tick counter), so the seeds of a sweep lie far apart.
constexpr uint32_t kSeedSpacing = 7919;
constexpr int32_t kStuckLimitTicks = 10 * 60;

// The stuck time of a rider: its longest rest below speed 1, or its longest stretch without
// progress when that reached the limit for it.
int32_t StuckTicks(const aimatch::RiderResult& r) {
    const int32_t quiet =
        r.longestNoProgressTicks >= aimatch::kNoProgressLimitTicks ? r.longestNoProgressTicks : 0;
    return std::max(r.longestStuckTicks, quiet);
}

std::string Encode(const aimatch::MatchResult& m) {
    std::ostringstream o;
    o << m.fileName << ' ' << m.mode << ' ' << m.seed << ' ' << m.ticks << ' ' << m.homeGoals << ' '
      << m.awayGoals << ' ' << m.pointsToWin << ' ' << m.timeLimit << ' ' << m.laps << ' '
      << m.decidedTick << ' ' << (m.result.empty() ? "-" : m.result) << ' ' << m.playerDowns << ' '
      << m.takedowns << ' ' << m.riders.size();
    for (const aimatch::RiderResult& r : m.riders) {
        o << ' ' << r.riderType << ' ' << r.personality << ' ' << r.laps << ' ' << r.finishTicks
          << ' ' << r.out << ' ' << r.damage[0] << ' ' << r.damage[1] << ' ' << r.damage[2] << ' '
          << r.longestStuckTicks << ' ' << r.stuckFromTick << ' ' << r.falls << ' ' << r.idleDown
          << ' ' << r.ownGoals << ' ' << r.outAfterFinish << ' ' << r.longestNoProgressTicks << ' '
          << r.noProgressFromTick << ' ' << r.longSpells;
        for (int32_t count : r.spellsAtGate) o << ' ' << count;
    }
    return o.str();
}

bool Decode(const std::string& line, aimatch::MatchResult* m) {
    std::istringstream in(line);
    size_t n = 0;
    in >> m->fileName >> m->mode >> m->seed >> m->ticks >> m->homeGoals >> m->awayGoals >>
        m->pointsToWin >> m->timeLimit >> m->laps >> m->decidedTick >> m->result >>
        m->playerDowns >> m->takedowns >> n;
    if (!in || n > 16) return false;
    m->riders.resize(n);
    for (aimatch::RiderResult& r : m->riders) {
        in >> r.riderType >> r.personality >> r.laps >> r.finishTicks >> r.out >> r.damage[0] >>
            r.damage[1] >> r.damage[2] >> r.longestStuckTicks >> r.stuckFromTick >> r.falls >>
            r.idleDown >> r.ownGoals >> r.outAfterFinish >> r.longestNoProgressTicks >>
            r.noProgressFromTick >> r.longSpells;
        for (int32_t& count : r.spellsAtGate) in >> count;
    }
    return static_cast<bool>(in);
}

// The generated models and textures, written once for all matches: objects get their real
// models, as in the game.
std::string gModelTree;

bool WriteModelTree(const std::string& work) {
    gModelTree = work + "/models";
    std::string error;
    if (!mkdata::WriteModels(gModelTree, &error) || !mkdata::WriteTextures(gModelTree, &error)) {
        std::fprintf(stderr, "bench_ai: %s\n", error.c_str());
        return false;
    }
    return true;
}

// One match in this process: a private data tree, the player idle.
std::string PlayOne(const mkdata::SampleLevel& sample, uint32_t seed) {
    port::rwl::RwlAddSearchPath((gModelTree + "/data/models").c_str(),
                                port::rwl::kRwlSearchReplace);
    port::rwl::RwlAddSearchPath((gModelTree + "/data/textures").c_str(),
                                port::rwl::kRwlSearchAppend);
    auto* scene = new Scene3D;
    InitModelManager();
    gModelScene = scene;
    char dir[] = "/tmp/vesker-sweep-XXXXXX";
    if (!mkdtemp(dir)) return "";
    const std::string root = dir;
    std::filesystem::create_directories(root + "/levels");
    // The riders' animations: jostles, falls and getting up last as long as in the game.
    std::string error;
    if (!mkdata::WriteAnimations(root, &error)) return "";
    gRootDirectory = root;
    gCdRomDirectory = root;
    gInstallationType = 0;
    gNetworkPlay = 0;
    gLoadedMode = -1;
    gOptionFlags = 40; // the settings' defaults
    CreatePhaseLists();
    PlayerRecord record;
    record.playerKind = kPlayerKindLocal;
    record.riderType = 0;
    record.cycleType = 2;
    Rider* player = Rider::CreateForPlayer(&record);
    auto* idle = new aimatch::IdleController;
    idle->Attach(player);
    gPlayerOneRecord = &record;
    gLocalRider = player;
    const aimatch::MatchResult result =
        aimatch::PlayMatch(sample, seed, aimatch::TickLimit(sample));
    std::filesystem::remove_all(root);
    return Encode(result);
}

struct Job {
    const mkdata::SampleLevel* sample = nullptr;
    uint32_t seed = 0;
    std::intptr_t process = -1;
    std::string outputPath;
    std::string output;
};

// The match of one job in this process (bench_ai --sweep-one LEVEL SEED MODELS OUT [--verbose]):
// its line goes to OUT.
int PlayJob(int argc, char** argv) {
    if (argc < 6) return 2;
    const std::string fileName = argv[2];
    const uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    gModelTree = argv[4];
    // The matches' logs (boxes answered, model notes) would drown the table.
    const bool verbose = argc > 6 && std::strcmp(argv[6], "--verbose") == 0;
    if (const char* trace = std::getenv("VESKER_AI_TRACE")) aimatch::gTraceRider = std::atoi(trace);
    if (std::getenv("VESKER_AI_MAP")) aimatch::gTraceMap = 1;
    if (const char* every = std::getenv("VESKER_AI_TRACE_EVERY"))
        aimatch::gTraceEvery = std::max(1, std::atoi(every));
    if (!verbose && !std::freopen("/dev/null", "w", stderr)) return 1;
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels()) {
        if (sample.fileName != fileName || sample.plan.network) continue;
        std::ofstream out(argv[5]);
        out << PlayOne(sample, seed) << "\n";
        return out ? 0 : 1;
    }
    return 2;
}

// The circuit index of a sample level (0 training), -1 for none.
int32_t CircuitOf(const std::string& fileName) {
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels())
        if (sample.fileName == fileName) return sample.plan.circuitIndex;
    return -1;
}

double Seconds(int32_t ticks) {
    return double(ticks) / 60.0;
}

void PrintMatch(const aimatch::MatchResult& m) {
    std::printf("  seed %-7u %6.1fs", m.seed, Seconds(m.ticks));
    if (m.mode == kModeBall) {
        std::printf("  goals player %d : computers %d (to win %d)", m.homeGoals, m.awayGoals,
                    m.pointsToWin);
    } else if (m.mode == kModeWar) {
        std::printf("  player down %d, takedowns %d", m.playerDowns, m.takedowns);
    }
    std::printf("  %s", m.result.c_str());
    int32_t stuck = 0;
    for (const aimatch::RiderResult& r : m.riders) stuck = std::max(stuck, StuckTicks(r));
    std::printf("  longest stuck %.1fs\n", Seconds(stuck));
    for (size_t i = 0; i < m.riders.size(); ++i) {
        const aimatch::RiderResult& r = m.riders[i];
        std::printf("    rider %zu (type %d, pers %2d):", i, r.riderType, r.personality);
        if (m.mode == kModeRace) {
            std::printf(" laps %d/%d", r.laps, m.laps);
            if (r.finishTicks >= 0)
                std::printf(" in %.1fs (%.1fs a lap)", Seconds(r.finishTicks),
                            Seconds(r.finishTicks) / std::max(1, m.laps));
        }
        std::printf(" falls %d", r.falls);
        if (r.out) std::printf(" OUT");
        if (r.outAfterFinish) std::printf(" out after finishing");
        if (r.idleDown) std::printf(" LYING-IDLE");
        if (r.ownGoals) std::printf(" own goals %d", -r.ownGoals);
        std::printf(" damage mounted %.2f falling %.2f on foot %.2f", r.damage[0], r.damage[1],
                    r.damage[2]);
        if (r.longestStuckTicks > 60)
            std::printf(" stuck %.1fs from tick %d", Seconds(r.longestStuckTicks), r.stuckFromTick);
        if (r.longestNoProgressTicks >= aimatch::kNoProgressLimitTicks)
            std::printf(" NO PROGRESS %.1fs from tick %d", Seconds(r.longestNoProgressTicks),
                        r.noProgressFromTick);
        if (r.longSpells) {
            std::printf(" spells %d at gates", r.longSpells);
            for (int g = 0; g < aimatch::RiderResult::kSpellGates; ++g)
                for (int32_t n = 0; n < r.spellsAtGate[g]; ++n) std::printf(" %d", g);
        }
        std::printf("\n");
    }
}

// The verdict of a level over its runs; returns 1 when it meets the mark.
int PrintVerdict(const std::vector<aimatch::MatchResult>& runs) {
    if (runs.empty()) return 1;
    const int32_t mode = runs[0].mode;
    int ok = 1;
    int32_t worstStuck = 0;
    for (const auto& m : runs)
        for (const auto& r : m.riders) worstStuck = std::max(worstStuck, StuckTicks(r));
    int32_t idleDown = 0;
    for (const auto& m : runs)
        for (const auto& r : m.riders) idleDown += r.idleDown;
    const bool stuckOk = worstStuck <= kStuckLimitTicks;
    ok &= stuckOk && idleDown == 0;
    std::printf("  => ");
    if (mode == kModeRace) {
        size_t good = 0;
        int32_t ownFallOuts = 0;
        int32_t outsAfterFinish = 0;
        size_t racers = runs[0].riders.size();
        for (const auto& m : runs) {
            bool all = true;
            for (const auto& r : m.riders) {
                if (r.finishTicks < 0 || r.finishTicks > m.laps * 2 * 3600) all = false;
                if (r.out && r.damage[aimatch::kWhileFalling] > 0.0f) ++ownFallOuts;
                outsAfterFinish += r.outAfterFinish;
            }
            good += all;
        }
        const bool raceOk = racers == 0 || (good * 10 >= runs.size() * 9 && ownFallOuts == 0);
        ok &= raceOk;
        std::printf("race: %zu racers, all finish at <= 2 min a lap in %zu of %zu runs; "
                    "out by falls %d (after finishing %d)",
                    racers, good, runs.size(), ownFallOuts, outsAfterFinish);
    } else if (mode == kModeBall) {
        double goals = 0.0, minutes = 0.0;
        int wins = 0;
        for (const auto& m : runs) {
            goals += m.awayGoals;
            minutes += Seconds(m.ticks) / 60.0;
            wins += m.pointsToWin > 0 && m.awayGoals >= m.pointsToWin;
        }
        const double per5 = minutes > 0.0 ? goals * 5.0 / minutes : 0.0;
        const int32_t circuit = CircuitOf(runs[0].fileName);
        const bool early = circuit >= 0 && circuit <= 1;
        const bool ballOk = runs[0].riders.empty() ||
                            (per5 >= 2.0 && (!early || size_t(wins) * 10 >= runs.size() * 6));
        ok &= ballOk;
        std::printf("ball: computers %.2f goals per 5 min; reach the points to win in %d of %zu",
                    per5, wins, runs.size());
    } else {
        size_t downs = 0;
        for (const auto& m : runs) downs += m.playerDowns > 0;
        const bool warOk = runs[0].riders.empty() || downs == runs.size();
        ok &= warOk;
        std::printf("war: the player taken down in %zu of %zu runs", downs, runs.size());
    }
    int32_t spells = 0;
    for (const auto& m : runs)
        for (const auto& r : m.riders) spells += r.longSpells;
    std::printf(
        "; longest stuck %.1fs; left lying %d; stretches of %.0f s without progress %d  %s\n",
        Seconds(worstStuck), idleDown, Seconds(aimatch::kLongSpellTicks), spells,
        ok ? "OK" : "FAIL");
    return ok;
}

// One line of the closing table per level: goals of the computer side and points reached
// (ball), laps completed of those due and runs all racers finished (race), runs the player was
// taken down (war), the worst stuck time, and the verdict.
void PrintTableLine(const std::vector<aimatch::MatchResult>& runs, int ok) {
    static const char* const kModes[] = {"ball", "race", "war"};
    const aimatch::MatchResult& first = runs[0];
    int32_t goals = 0, wins = 0, laps = 0, lapsDue = 0, finished = 0, downs = 0, stuck = 0;
    for (const auto& m : runs) {
        goals += m.awayGoals;
        wins += m.pointsToWin > 0 && m.awayGoals >= m.pointsToWin;
        downs += m.playerDowns > 0;
        bool all = true;
        for (const auto& r : m.riders) {
            laps += r.laps;
            lapsDue += m.laps;
            all = all && r.finishTicks >= 0;
            stuck = std::max(stuck, StuckTicks(r));
        }
        finished += all;
    }
    std::printf("  %-10s %-4s %3zu runs ", first.fileName.c_str(), kModes[first.mode], runs.size());
    if (first.mode == kModeBall) {
        std::printf(" goals %4d  wins %3d        ", goals, wins);
    } else if (first.mode == kModeRace) {
        std::printf(" laps %4d/%-4d all in %3d  ", laps, lapsDue, finished);
    } else {
        std::printf(" player down in %3d       ", downs);
    }
    std::printf("  stuck %5.1fs  %s\n", Seconds(stuck), ok ? "OK" : "FAIL");
}

} // namespace

int PlayOneMatch(int argc, char** argv) {
    return PlayJob(argc, argv);
}

int Main(int argc, char** argv) {
    int seeds = 10;
    uint32_t firstSeed = kFirstSeed;
    int jobs = 8;
    int mode = -1;
    bool verbose = false;
    std::vector<std::string> levels;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sweep") continue;
        if (a == "--seeds" && i + 1 < argc) {
            seeds = std::atoi(argv[++i]);
        } else if (a == "--seed" && i + 1 < argc) {
            firstSeed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--jobs" && i + 1 < argc) {
            jobs = std::atoi(argv[++i]);
        } else if (a == "--mode" && i + 1 < argc) {
            const std::string m = argv[++i];
            mode = m == "ball" ? 0 : m == "race" ? 1 : m == "war" ? 2 : -2;
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "--level" && i + 1 < argc) {
            levels.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_ai --sweep [--seeds N] [--seed FIRST] [--jobs J] "
                                 "[--mode ball|race|war] [--level NAME ...] [--verbose]\n");
            return 2;
        }
    }
    if (seeds < 1 || jobs < 1 || mode == -2) {
        std::fprintf(stderr, "bench_ai: --seeds and --jobs take a positive number, --mode ball, "
                             "race or war\n");
        return 2;
    }
    // Headless, as the tests run: dummy backends, boxes answered and logged.
    setenv("VESKER_HEADLESS", "1", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A work directory of the sweep's own: the models, a registry (the player's settings play
    // no part) and the matches' result lines.
    char workName[] = "/tmp/vesker-sweep-XXXXXX";
    if (!mkdtemp(workName)) return 1;
    const std::string work = workName;
    setenv("VESKER_REGISTRY", (work + "/registry.reg").c_str(), 1);
    if (!WriteModelTree(work)) return 1;
    const std::string self = port::win32::ProgramDirectory() + "/bench_ai";
    std::vector<Job> queue;
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels()) {
        if (sample.plan.network) continue;
        if (mode >= 0 && int(sample.plan.mode) != mode) continue;
        if (!levels.empty()) {
            bool named = false;
            for (const std::string& l : levels) named = named || sample.fileName.rfind(l, 0) == 0;
            if (!named) continue;
        }
        for (int s = 0; s < seeds; ++s) {
            Job job;
            job.sample = &sample;
            job.seed = firstSeed + kSeedSpacing * uint32_t(s);
            queue.push_back(job);
        }
    }
    std::fflush(stdout);
    // One process per match, several at a time; each writes its line to a file of its own.
    size_t next = 0;
    size_t done = 0;
    while (done < queue.size()) {
        while (next < queue.size() && next - done < size_t(jobs)) {
            Job& job = queue[next];
            job.outputPath = work + "/match-" + std::to_string(next) + ".txt";
            const std::string seed = std::to_string(job.seed);
            std::vector<const char*> args = {
                self.c_str(), "--sweep-one",      job.sample->fileName.c_str(),
                seed.c_str(), gModelTree.c_str(), job.outputPath.c_str()};
            if (verbose) args.push_back("--verbose");
            args.push_back(nullptr);
            int error = 0;
            job.process = port::win32::SpawnProgram(self.c_str(), args.data(), &error);
            if (job.process < 0) std::fprintf(stderr, "bench_ai: cannot start %s\n", self.c_str());
            ++next;
        }
        // The oldest running match is waited for first.
        Job& job = queue[done++];
        if (job.process < 0) continue;
        port::win32::WaitForProgram(job.process);
        std::ifstream in(job.outputPath);
        job.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::map<std::string, std::vector<aimatch::MatchResult>> byLevel;
    std::vector<std::string> order;
    int failures = 0;
    for (const Job& job : queue) {
        aimatch::MatchResult m;
        if (!Decode(job.output, &m)) {
            std::printf("%s seed %u: the match process failed\n", job.sample->fileName.c_str(),
                        job.seed);
            ++failures;
            continue;
        }
        if (!byLevel.count(m.fileName)) order.push_back(m.fileName);
        byLevel[m.fileName].push_back(m);
    }
    static const char* const kModes[] = {"ball", "race", "war"};
    std::map<std::string, int> verdicts;
    for (const std::string& name : order) {
        const auto& runs = byLevel[name];
        std::printf("%s (%s, %s)\n", name.c_str(), kModes[runs[0].mode],
                    runs[0].riders.empty() ? "no computer riders" : "computer riders");
        for (const auto& m : runs) PrintMatch(m);
        verdicts[name] = PrintVerdict(runs);
        failures += !verdicts[name];
    }
    std::printf("levels:\n");
    for (const std::string& name : order) PrintTableLine(byLevel[name], verdicts[name]);
    std::filesystem::remove_all(work);
    std::printf("levels failing: %d\n", failures);
    return failures ? 1 : 0;
}

} // namespace aisweep
