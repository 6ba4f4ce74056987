#include "platform/services/web/ScriptContext.h"

#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/services/web/DuktapeAPI.h"

namespace {

// Every block of a context's heap carries its size before it, so the heap's use is known.
constexpr std::size_t kScriptBlockHeader = alignof(std::max_align_t);
// The RangeError's message past the timer cap.
constexpr const char* kScriptTimerCapMessage = "too many timers";
// Nesting of timers set from timer callbacks beyond which a delay is at least kScriptMinimumDelay.
constexpr int kScriptTimerNestingClamp = 5;
constexpr double kScriptMinimumDelay = 4;  // milliseconds
// The engine's native checks come on every call and every backtracking point of a regular
// expression: the clock is read on one in this many.
constexpr unsigned kScriptNativeChecksPerClock = 1024;
// The share's window is kept in this many slices. The bookkeeping is in whole nanoseconds of
// the run loop's clock: a hold ends exactly where the slice that caused it leaves the window,
// so a timer moved to that moment finds the use fallen back (in seconds, rounding could put
// it a hair before, and the timer would be held again with no time to wait).
constexpr std::int64_t kScriptShareSlices = 100;

double scriptThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

namespace platform {

namespace {

// A surrogate written as UTF-8 (ED A0..BF xx): its value, else 0.
char32_t scriptSurrogateAt(std::string_view text, std::size_t at) {
    if (at + 3 > text.size()) return 0;
    const auto b0 = static_cast<unsigned char>(text[at]), b1 = static_cast<unsigned char>(text[at + 1]),
               b2 = static_cast<unsigned char>(text[at + 2]);
    if (b0 != 0xED || b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80) return 0;
    return 0xD000 | (char32_t(b1 & 0x3F) << 6) | (b2 & 0x3F);
}

}  // namespace

std::string scriptTextAsUTF8(std::string_view engineText) {
    if (engineText.find('\xED') == std::string_view::npos) return std::string(engineText);
    std::string out;
    out.reserve(engineText.size());
    for (std::size_t at = 0; at < engineText.size();) {
        const char32_t high = scriptSurrogateAt(engineText, at);
        if (!high) {
            out += engineText[at++];
            continue;
        }
        const char32_t low = high < 0xDC00 ? scriptSurrogateAt(engineText, at + 3) : 0;
        if (low >= 0xDC00) {
            appendCodePoint(out, 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
            at += 6;
        } else {
            appendCodePoint(out, 0xFFFD);
            at += 3;
        }
    }
    return out;
}

struct ScriptContext::Impl {
    ScriptContext* owner = nullptr;
    std::string name;
    ScriptLimits limits;
    duk_context* ctx = nullptr;
    void* hostData = nullptr;

    // The heap's bytes in use, and whether the cap refused a block during this entry.
    std::size_t used = 0;
    bool refused = false;

    // The entry under way: depth of nesting, whether its budget runs and has run out.
    int depth = 0;
    bool armed = false;
    bool expired = false;
    bool timeoutLogged = false;
    // Whether the timer cap refused a timer during this entry; the refusal is logged once.
    bool timerCapHit = false;
    bool timerCapLogged = false;
    double deadline = 0;
    unsigned nativeChecks = 0;
    Impl* outerRunning = nullptr;  // the context whose entry this one's outermost entry interrupted

    ConsoleObserver consoleObserver;

    // The CPU time of the outermost entries that ended within the share's window: (slice of
    // the run loop's clock, seconds used), oldest first; the clock's era they were read in.
    std::deque<std::pair<std::int64_t, double>> uses;
    std::uint64_t usesEra = 0;
    double entryStarted = 0;
    bool shareLogged = false;
    void spent(double seconds);
    // When the use falls back to the share, in nanoseconds of the run loop's clock (always
    // later than now); 0 while it is within it.
    std::int64_t heldUntil();

    struct Timer {
        std::shared_ptr<NSTimer> timer;
        int nesting = 0;
        bool repeats = false;
        double intervalSeconds = 0;
        bool waiting = false;
    };
    std::map<double, Timer> timers;
    // Timers that came due while the context was held back, in the order they came due. One
    // timer of the context's own runs them once the use has fallen back: a held page has
    // nothing on the run loop but that timer.
    std::deque<double> waiting;
    std::shared_ptr<NSTimer> resumeTimer;
    double nextTimer = 1;
    int firingNesting = 0;
    // Held by the context; timers hold it weakly and fire nothing once it is gone.
    std::shared_ptr<Impl*> alive;

    static Impl& of(duk_context* ctx) { return *ScriptContext::of(ctx)->impl_; }

    // ---- The heap's allocator ----
    static void* allocate(void* udata, duk_size_t size);
    static void* reallocate(void* udata, void* pointer, duk_size_t size);
    static void release(void* udata, void* pointer);
    [[noreturn]] static void fatal(void* udata, const char* message);

    // ---- Host functions ----
    static duk_ret_t consoleWrite(duk_context* ctx);
    static duk_ret_t setTimer(duk_context* ctx);
    static duk_ret_t clearTimer(duk_context* ctx);
    void scheduleTimer(double id, double delaySeconds);
    void fireTimer(double id);
    void runTimer(double id);
    void holdTimer(double id);
    void scheduleResume();
    void resumeTimers();
    void stopTimers();

    ScriptOutcome describe(const std::string& what);
    void log(const ScriptOutcome& outcome);
};

}  // namespace platform

using ScriptImpl = platform::ScriptContext::Impl;

namespace {
// The context whose entry runs on this thread now (the engine's native check names no heap).
thread_local ScriptImpl* scriptRunning = nullptr;
}  // namespace

extern "C" duk_bool_t kelo_script_timed_out(void* udata) {
    auto* impl = static_cast<ScriptImpl*>(udata);
    if (!impl || !impl->armed) return 0;
    if (impl->expired) return 1;
    if (scriptThreadSeconds() < impl->deadline) return 0;
    impl->expired = true;
    return 1;
}

// Inside one step of the executor (a regular expression that backtracks), the same time-out.
// It answers once, where it finds the budget spent: the error it raises makes the executor's
// own check due, which goes on failing from there (answering again would fail the making of
// that error itself, and lose its place in the script).
extern "C" duk_bool_t kelo_script_native_check(void) {
    ScriptImpl* impl = scriptRunning;
    if (!impl || !impl->armed || impl->expired) return 0;
    if (++impl->nativeChecks % kScriptNativeChecksPerClock != 0) return 0;
    return kelo_script_timed_out(impl);
}

extern "C" duk_double_t kelo_script_now(void) { return NSDate::date().timeIntervalSince1970() * 1000.0; }

namespace platform {

namespace {

// An entry into script: the outermost one starts the budget.
class ScriptEntry {
public:
    explicit ScriptEntry(ScriptImpl& impl) : impl_(impl), outer_(impl.depth == 0) {
        if (outer_) {
            impl_.refused = false;
            impl_.expired = false;
            impl_.timeoutLogged = false;
            impl_.timerCapHit = false;
            impl_.entryStarted = scriptThreadSeconds();
            impl_.deadline = impl_.entryStarted + impl_.limits.timeBudgetSeconds;
            impl_.armed = true;
            impl_.outerRunning = scriptRunning;
            scriptRunning = &impl_;
        }
        ++impl_.depth;
    }
    ~ScriptEntry() {
        --impl_.depth;
        if (outer_) {
            impl_.armed = false;
            scriptRunning = impl_.outerRunning;
            impl_.spent(scriptThreadSeconds() - impl_.entryStarted);
        }
    }
    ScriptEntry(const ScriptEntry&) = delete;
    ScriptEntry& operator=(const ScriptEntry&) = delete;

private:
    ScriptImpl& impl_;
    bool outer_;
};

std::string scriptStringAt(duk_context* ctx, duk_idx_t index) {
    duk_size_t length = 0;
    const char* text = duk_get_lstring(ctx, index, &length);
    return text ? scriptTextAsUTF8(std::string_view(text, length)) : std::string();
}

// The script's file and line of the function that called the native function running now.
std::pair<std::string, int> scriptCallerPlace(duk_context* ctx) {
    std::pair<std::string, int> place{std::string(), 0};
    duk_inspect_callstack_entry(ctx, -2);
    if (duk_is_object(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "lineNumber");
        place.second = static_cast<int>(duk_get_int(ctx, -1));
        duk_pop(ctx);
        duk_get_prop_string(ctx, -1, "function");
        if (duk_is_object(ctx, -1)) {
            duk_get_prop_string(ctx, -1, "fileName");
            place.first = scriptStringAt(ctx, -1);
            duk_pop(ctx);
        }
        duk_pop(ctx);
    }
    duk_pop(ctx);
    return place;
}

// The error at index 0 as name, message, file and line. Reading them may run the script's own
// getters; the call is protected and a stopped script keeps failing, so this ends.
struct ScriptErrorParts {
    std::string text;
    std::string file;
    int line = 0;
};

duk_ret_t scriptDescribeError(duk_context* ctx, void* udata) {
    auto* parts = static_cast<ScriptErrorParts*>(udata);
    if (duk_is_error(ctx, 0)) {
        duk_get_prop_string(ctx, 0, "lineNumber");
        parts->line = duk_is_number(ctx, -1) ? static_cast<int>(duk_get_int(ctx, -1)) : 0;
        duk_pop(ctx);
        duk_get_prop_string(ctx, 0, "fileName");
        if (duk_is_string(ctx, -1)) parts->file = scriptStringAt(ctx, -1);
        duk_pop(ctx);
    }
    duk_dup(ctx, 0);
    duk_to_string(ctx, -1);
    parts->text = scriptStringAt(ctx, -1);
    return 0;
}

// "SyntaxError: ... (line 3)": the compiler names the line in the message.
int scriptLineInMessage(const std::string& text) {
    const std::size_t at = text.rfind("(line ");
    if (at == std::string::npos) return 0;
    return std::atoi(text.c_str() + at + 6);
}

}  // namespace

// ---- The heap's allocator ----

void* ScriptContext::Impl::allocate(void* udata, duk_size_t size) {
    auto* impl = static_cast<Impl*>(udata);
    if (size > impl->limits.memoryBytes || impl->used > impl->limits.memoryBytes - size) {
        impl->refused = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kScriptBlockHeader));
    if (!block) {
        impl->refused = true;
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    impl->used += size;
    return block + kScriptBlockHeader;
}

void* ScriptContext::Impl::reallocate(void* udata, void* pointer, duk_size_t size) {
    auto* impl = static_cast<Impl*>(udata);
    if (!pointer) return allocate(udata, size);
    auto* block = static_cast<unsigned char*>(pointer) - kScriptBlockHeader;
    std::size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    if (size == 0) {
        impl->used -= old;
        std::free(block);
        return nullptr;
    }
    if (size > old && (size - old > impl->limits.memoryBytes || impl->used > impl->limits.memoryBytes - (size - old))) {
        impl->refused = true;
        return nullptr;
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kScriptBlockHeader));
    if (!grown) {
        impl->refused = true;
        return nullptr;
    }
    std::memcpy(grown, &size, sizeof size);
    impl->used = impl->used - old + size;
    return grown + kScriptBlockHeader;
}

void ScriptContext::Impl::release(void* udata, void* pointer) {
    if (!pointer) return;
    auto* impl = static_cast<Impl*>(udata);
    auto* block = static_cast<unsigned char*>(pointer) - kScriptBlockHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    impl->used -= size;
    std::free(block);
}

void ScriptContext::Impl::fatal(void* udata, const char* message) {
    auto* impl = static_cast<Impl*>(udata);
    log::error("script engine of {} failed for good: {}", impl ? impl->name : std::string(), message ? message : "");
    log::flush();
    std::abort();
}

// ---- The context ----

ScriptContext::ScriptContext(std::string name, ScriptLimits limits) : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    impl_->name = std::move(name);
    impl_->limits = limits;
    impl_->alive = std::make_shared<Impl*>(impl_.get());
    impl_->ctx = duk_create_heap(&Impl::allocate, &Impl::reallocate, &Impl::release, impl_.get(), &Impl::fatal);
    if (!impl_->ctx) {
        log::error("script engine: no heap for {} within {} bytes", impl_->name, limits.memoryBytes);
        std::abort();
    }
    // The engine's own object reaches finalizers, threads and buffers of the heap: not handed in.
    duk_push_global_object(impl_->ctx);
    duk_del_prop_string(impl_->ctx, -1, "Duktape");
    duk_pop(impl_->ctx);
}

ScriptContext::~ScriptContext() {
    impl_->stopTimers();
    impl_->alive.reset();
    duk_destroy_heap(impl_->ctx);
}

const std::string& ScriptContext::name() const { return impl_->name; }

const ScriptLimits& ScriptContext::limits() const { return impl_->limits; }

duk_context* ScriptContext::duktape() const { return impl_->ctx; }

ScriptContext* ScriptContext::of(duk_context* ctx) {
    duk_memory_functions functions{};
    duk_get_memory_functions(ctx, &functions);
    return static_cast<Impl*>(functions.udata)->owner;
}

void ScriptContext::setHostData(void* data) { impl_->hostData = data; }

void* ScriptContext::hostData() const { return impl_->hostData; }

std::size_t ScriptContext::memoryInUse() const { return impl_->used; }

std::size_t ScriptContext::pendingTimers() const { return impl_->timers.size(); }

ScriptOutcome ScriptContext::enter(const std::function<void(duk_context*)>& work, const std::string& what) {
    duk_context* ctx = impl_->ctx;
    ScriptEntry entry(*impl_);
    const duk_int_t rc = duk_safe_call(
        ctx,
        [](duk_context* c, void* udata) -> duk_ret_t {
            (*static_cast<const std::function<void(duk_context*)>*>(udata))(c);
            // As text inside the protected call: ToString may run the script's own code.
            if (duk_is_null_or_undefined(c, -1)) {
                duk_pop(c);
                duk_push_string(c, "");
            } else {
                duk_to_string(c, -1);
            }
            return 1;
        },
        const_cast<std::function<void(duk_context*)>*>(&work), 0, 1);
    if (rc == DUK_EXEC_SUCCESS) {
        ScriptOutcome outcome;
        outcome.ok = true;
        outcome.text = scriptStringAt(ctx, -1);
        duk_pop(ctx);
        return outcome;
    }
    ScriptOutcome outcome = reportError(what);
    duk_pop(ctx);
    return outcome;
}

ScriptOutcome ScriptContext::evaluate(std::string_view source, const std::string& fileName) {
    return enter(
        [&](duk_context* ctx) {
            duk_push_lstring(ctx, fileName.data(), fileName.size());
            duk_compile_lstring_filename(ctx, 0, source.data(), source.size());
            duk_call(ctx, 0);
        },
        fileName);
}

bool ScriptContext::callProtected(int argc, const std::string& what) {
    duk_context* ctx = impl_->ctx;
    ScriptEntry entry(*impl_);
    if (duk_pcall_method(ctx, argc) == DUK_EXEC_SUCCESS) return true;
    reportError(what);
    duk_pop(ctx);
    duk_push_undefined(ctx);
    return false;
}

bool ScriptContext::overBudget() const { return kelo_script_timed_out(impl_.get()) != 0; }

ScriptOutcome ScriptContext::reportError(const std::string& what) {
    ScriptOutcome outcome = impl_->describe(what);
    impl_->log(outcome);
    return outcome;
}

ScriptOutcome ScriptContext::Impl::describe(const std::string& what) {
    ScriptOutcome outcome;
    ScriptErrorParts parts;
    duk_dup(ctx, -1);
    if (duk_safe_call(ctx, scriptDescribeError, &parts, 1, 1) != DUK_EXEC_SUCCESS) parts.text = "Error";
    duk_pop(ctx);
    outcome.file = parts.file.empty() ? what : parts.file;
    outcome.line = parts.line > 0 ? parts.line : scriptLineInMessage(parts.text);
    outcome.error = parts.text;
    // A heap at its cap can keep the engine collecting until the budget ends: the cap is the cause.
    outcome.timedOut = expired;
    outcome.outOfMemory = refused;
    if (refused) {
        outcome.error = kScriptOutOfMemoryMessage;
    } else if (expired) {
        outcome.error = kScriptTimedOutMessage;
    }
    return outcome;
}

void ScriptContext::Impl::log(const ScriptOutcome& outcome) {
    // One line for a stopped script, however many handlers it stopped in.
    if (outcome.timedOut) {
        if (timeoutLogged) return;
        timeoutLogged = true;
    }
    // A page at its timer cap meets it at every call that sets another: one line a context.
    if (timerCapHit && outcome.error.find(kScriptTimerCapMessage) != std::string::npos) {
        if (timerCapLogged) return;
        timerCapLogged = true;
    }
    const std::string text = name + ": " + outcome.file + ":" + std::to_string(outcome.line) + ": " + outcome.error;
    log::write(log::Level::Warn, text, log::SourceLocation::current(outcome.file.c_str(), static_cast<std::uint_least32_t>(outcome.line), "script"));
}

// ---- console ----

duk_ret_t ScriptContext::Impl::consoleWrite(duk_context* ctx) {
    Impl& impl = of(ctx);
    const auto level = static_cast<log::Level>(duk_get_current_magic(ctx));
    std::string line;
    const duk_idx_t count = duk_get_top(ctx);
    for (duk_idx_t i = 0; i < count; ++i) {
        if (i > 0) line += ' ';
        duk_dup(ctx, i);
        duk_to_string(ctx, -1);
        line += scriptStringAt(ctx, -1);
        duk_pop(ctx);
    }
    const auto [file, number] = scriptCallerPlace(ctx);
    log::write(level, impl.name + ": " + line,
               log::SourceLocation::current(file.c_str(), static_cast<std::uint_least32_t>(number), "console"));
    if (impl.consoleObserver) impl.consoleObserver(line);
    return 0;
}

void ScriptContext::installConsole(ConsoleObserver observer) {
    impl_->consoleObserver = std::move(observer);
    duk_context* ctx = impl_->ctx;
    duk_push_global_object(ctx);
    duk_push_object(ctx);
    const std::pair<const char*, log::Level> methods[] = {
        {"log", log::Level::Info}, {"info", log::Level::Info}, {"debug", log::Level::Debug},
        {"warn", log::Level::Warn}, {"error", log::Level::Error},
    };
    for (const auto& [method, level] : methods) {
        duk_push_c_function(ctx, &Impl::consoleWrite, DUK_VARARGS);
        duk_set_magic(ctx, -1, static_cast<duk_int_t>(level));
        duk_put_prop_string(ctx, -2, method);
    }
    duk_put_prop_string(ctx, -2, "console");
    duk_pop(ctx);
}

void ScriptContext::setGlobalValues(const std::string& objectName, const std::vector<std::pair<std::string, std::string>>& values) {
    duk_context* ctx = impl_->ctx;
    duk_push_global_object(ctx);
    duk_push_object(ctx);
    for (const auto& [key, value] : values) {
        duk_push_lstring(ctx, value.data(), value.size());
        duk_put_prop_lstring(ctx, -2, key.data(), key.size());
    }
    duk_freeze(ctx, -1);
    duk_put_prop_lstring(ctx, -2, objectName.data(), objectName.size());
    duk_pop(ctx);
}

// ---- Timers ----

namespace {

// The stash's table of timer callbacks: id -> [callback, argument...].
void scriptPushTimerTable(duk_context* ctx) {
    duk_push_heap_stash(ctx);
    if (!duk_get_prop_string(ctx, -1, "timers")) {
        duk_pop(ctx);
        duk_push_bare_object(ctx);
        duk_dup_top(ctx);
        duk_put_prop_string(ctx, -3, "timers");
    }
    duk_remove(ctx, -2);
}

}  // namespace

duk_ret_t ScriptContext::Impl::setTimer(duk_context* ctx) {
    Impl& impl = of(ctx);
    const bool repeats = duk_get_current_magic(ctx) == 1;
    const duk_idx_t count = duk_get_top(ctx);
    if (count == 0) return DUK_RET_TYPE_ERROR;
    if (impl.timers.size() >= kScriptMaximumTimers) {
        impl.timerCapHit = true;
        return duk_error(ctx, DUK_ERR_RANGE_ERROR, "%s (at most %d)", kScriptTimerCapMessage, static_cast<int>(kScriptMaximumTimers));
    }
    if (!duk_is_function(ctx, 0)) duk_to_string(ctx, 0);
    double delay = count > 1 ? duk_to_number(ctx, 1) : 0;
    if (!std::isfinite(delay) || delay < 0) delay = 0;
    const int nesting = impl.firingNesting + 1;
    if (repeats || nesting > kScriptTimerNestingClamp) delay = std::max(delay, kScriptMinimumDelay);

    const double id = impl.nextTimer++;
    scriptPushTimerTable(ctx);
    duk_push_array(ctx);
    duk_dup(ctx, 0);
    duk_put_prop_index(ctx, -2, 0);
    for (duk_idx_t i = 2; i < count; ++i) {
        duk_dup(ctx, i);
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i - 1));
    }
    duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(id));
    duk_pop(ctx);

    Timer& timer = impl.timers[id];
    timer.nesting = nesting;
    timer.repeats = repeats;
    timer.intervalSeconds = delay / 1000.0;
    impl.scheduleTimer(id, timer.intervalSeconds);
    duk_push_number(ctx, id);
    return 1;
}

void ScriptContext::Impl::scheduleTimer(double id, double delaySeconds) {
    std::weak_ptr<Impl*> weak = alive;
    Timer& timer = timers[id];
    timer.timer = NSTimer::scheduledTimerWithTimeInterval(delaySeconds, timer.repeats, [weak, id](const std::shared_ptr<NSTimer>&) {
        if (auto owner = weak.lock()) (*owner)->fireTimer(id);
    });
}

duk_ret_t ScriptContext::Impl::clearTimer(duk_context* ctx) {
    Impl& impl = of(ctx);
    const double id = duk_get_number_default(ctx, 0, 0);
    auto it = impl.timers.find(id);
    if (it == impl.timers.end()) return 0;
    it->second.timer->invalidate();
    impl.timers.erase(it);
    scriptPushTimerTable(ctx);
    duk_del_prop_index(ctx, -1, static_cast<duk_uarridx_t>(id));
    return 0;
}

void ScriptContext::Impl::fireTimer(double id) {
    if (timers.find(id) == timers.end()) return;
    // Behind the ones already waiting, so timers keep the order they came due in.
    if (!waiting.empty() || heldUntil() > 0) {
        holdTimer(id);
        return;
    }
    runTimer(id);
}

void ScriptContext::Impl::holdTimer(double id) {
    Timer& timer = timers.at(id);
    if (!timer.waiting) {
        timer.waiting = true;
        // An interval stops while it waits and goes on from when it ran.
        if (timer.repeats) timer.timer->invalidate();
        waiting.push_back(id);
    }
    scheduleResume();
}

void ScriptContext::Impl::scheduleResume() {
    if (resumeTimer && resumeTimer->isValid()) return;
    const std::int64_t until = heldUntil();
    const double wait = until > 0 ? nanosToSeconds(until - Clock::monotonicNanos()) : 0;
    std::weak_ptr<Impl*> weak = alive;
    resumeTimer = NSTimer::scheduledTimerWithTimeInterval(wait, false, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto owner = weak.lock()) (*owner)->resumeTimers();
    });
}

void ScriptContext::Impl::resumeTimers() {
    resumeTimer.reset();
    while (!waiting.empty()) {
        if (heldUntil() > 0) {
            scheduleResume();
            return;
        }
        const double id = waiting.front();
        waiting.pop_front();
        auto it = timers.find(id);
        if (it == timers.end() || !it->second.waiting) continue;  // cleared meanwhile
        it->second.waiting = false;
        if (it->second.repeats) scheduleTimer(id, it->second.intervalSeconds);
        runTimer(id);
    }
}

void ScriptContext::Impl::runTimer(double id) {
    auto it = timers.find(id);
    if (it == timers.end()) return;
    const bool repeats = it->second.repeats;
    const int nesting = it->second.nesting;
    if (!repeats) timers.erase(it);
    const int outer = firingNesting;
    firingNesting = repeats ? kScriptTimerNestingClamp + 1 : nesting;
    owner->enter(
        [&](duk_context* c) {
            scriptPushTimerTable(c);
            duk_get_prop_index(c, -1, static_cast<duk_uarridx_t>(id));
            if (!repeats) duk_del_prop_index(c, -2, static_cast<duk_uarridx_t>(id));
            duk_remove(c, -2);
            if (!duk_is_array(c, -1)) return;  // cleared meanwhile: undefined stays
            const duk_size_t length = duk_get_length(c, -1);
            duk_get_prop_index(c, -1, 0);
            if (duk_is_function(c, -1)) {
                duk_push_global_object(c);
                for (duk_size_t i = 1; i < length; ++i) duk_get_prop_index(c, -2 - static_cast<duk_idx_t>(i), static_cast<duk_uarridx_t>(i));
                duk_call_method(c, static_cast<duk_idx_t>(length - 1));
            } else {
                duk_push_string(c, "timer");
                duk_compile_lstring_filename(c, DUK_COMPILE_EVAL, duk_get_string(c, -2), duk_get_length(c, -2));
                duk_call(c, 0);
                duk_remove(c, -2);
            }
            duk_remove(c, -2);
        },
        "timer");
    firingNesting = outer;
}

namespace {

std::int64_t scriptShareWindowNanos() { return secondsToNanos(kScriptShareWindow); }
std::int64_t scriptShareSliceNanos() { return scriptShareWindowNanos() / kScriptShareSlices; }

// When the uses of a slice leave the window: a window after the slice's end.
std::int64_t scriptShareSliceLeaves(std::int64_t slice) { return (slice + 1) * scriptShareSliceNanos() + scriptShareWindowNanos(); }

}  // namespace

void ScriptContext::Impl::spent(double seconds) {
    const std::int64_t now = Clock::monotonicNanos();
    // Readings of another clock (a test switched clocks) say nothing about this one's window.
    if (usesEra != Clock::era()) {
        uses.clear();
        usesEra = Clock::era();
    }
    // Uses within one slice are kept as one, so the list stays short however many entries a
    // page makes.
    const std::int64_t slice = now / scriptShareSliceNanos();
    if (!uses.empty() && uses.back().first == slice) {
        uses.back().second += seconds;
    } else {
        uses.emplace_back(slice, seconds);
    }
    while (scriptShareSliceLeaves(uses.front().first) <= now) uses.pop_front();
}

std::int64_t ScriptContext::Impl::heldUntil() {
    if (usesEra != Clock::era()) return 0;
    const std::int64_t now = Clock::monotonicNanos();
    const double allowed = kScriptMaximumShare * kScriptShareWindow;
    double total = 0;
    for (const auto& [slice, seconds] : uses) {
        if (scriptShareSliceLeaves(slice) > now) total += seconds;
    }
    if (total <= allowed) return 0;
    if (!shareLogged) {
        shareLogged = true;
        log::warn("{}: its scripts used more than {:.0f}% of the main thread over {:.0f} s; its timers are held back",
                  name, kScriptMaximumShare * 100, kScriptShareWindow);
    }
    // The oldest uses leave the window first.
    for (const auto& [slice, seconds] : uses) {
        const std::int64_t leaves = scriptShareSliceLeaves(slice);
        if (leaves <= now) continue;
        total -= seconds;
        if (total <= allowed) return leaves;
    }
    return now + scriptShareWindowNanos();
}

void ScriptContext::Impl::stopTimers() {
    for (auto& [id, timer] : timers) timer.timer->invalidate();
    timers.clear();
    waiting.clear();
    if (resumeTimer) resumeTimer->invalidate();
    resumeTimer.reset();
}

void ScriptContext::installTimers() {
    duk_context* ctx = impl_->ctx;
    duk_push_global_object(ctx);
    const std::tuple<const char*, duk_c_function, int> functions[] = {
        {"setTimeout", &Impl::setTimer, 0},
        {"setInterval", &Impl::setTimer, 1},
        {"clearTimeout", &Impl::clearTimer, 0},
        {"clearInterval", &Impl::clearTimer, 0},
    };
    for (const auto& [name, function, magic] : functions) {
        duk_push_c_function(ctx, function, DUK_VARARGS);
        duk_set_magic(ctx, -1, magic);
        duk_put_prop_string(ctx, -2, name);
    }
    duk_pop(ctx);
}

}  // namespace platform
