#include "tests/gui/editor/EditorTestSupport.h"

#include "kit/online/Log.h"
#include "resources/PanelImageSets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

// Opening the window when the system cannot give it every thread it asks for
// (EAGAIN from pthread_create, as when a host has used up its threads): the
// window opens all the same, with every panel image, and the log says so.
namespace
{
// Starts still allowed before every further one fails; below 0: no limit.
std::atomic<int> threadStartsAllowed { -1 };

class ThreadStartLimit
{
public:
    explicit ThreadStartLimit (int allowed) { threadStartsAllowed = allowed; }
    ~ThreadStartLimit() { threadStartsAllowed = -1; }
};
} // namespace

// std::thread (in libstdc++) and juce::Thread start their threads here: the
// program's own definition comes before the C library's for both.
extern "C" __attribute__ ((visibility ("default"))) int pthread_create (pthread_t* thread, const pthread_attr_t* attributes,
                                                                       void* (*start) (void*), void* argument) noexcept
{
    using Create = int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
    static const auto real = reinterpret_cast<Create> (dlsym (RTLD_NEXT, "pthread_create"));

    for (auto allowed = threadStartsAllowed.load(); allowed >= 0;)
    {
        if (allowed == 0)
            return EAGAIN;
        if (threadStartsAllowed.compare_exchange_weak (allowed, allowed - 1))
            break;
    }
    return real (thread, attributes, start, argument);
}

namespace
{
using namespace vamor::test::editor;

juce::String logText()
{
    return kest::logFile().loadFileAsString();
}

class EditorThreadStart : public ::testing::Test
{
protected:
    void SetUp() override { gui::clearXErrors(); }
    void TearDown() override { endWindowTest(); }
};

TEST_F (EditorThreadStart, TheWindowOpensWithEveryImageWhenThreadsCannotBeStarted)
{
    // The editor starts one thread for its fonts, then up to three that decode
    // beside it: none at all, the fonts' only, the fonts' and one decoding.
    for (const auto allowed : { 0, 1, 2 })
    {
        SCOPED_TRACE (allowed);
        const auto logBefore = logText();
        VamorProcessor processor; // the only instance: the image caches start empty
        std::unique_ptr<VamorEditor> editor;
        {
            const ThreadStartLimit limit (allowed);
            editor = openEditor (processor);
        }
        ASSERT_NE (editor, nullptr);

        // The set for the window's scale is decoded before its first paint.
        ASSERT_NE (isPanelImageSetReady (false), isPanelImageSetReady (true));
        const auto large = isPanelImageSetReady (true);
        for (const auto& key : editor->getPanel().imagesForPaint (large))
            EXPECT_TRUE (cachedPanelImage (key).isValid()) << key.fileName << " " << key.frame;

        const auto logged = logText().substring (logBefore.length());
        EXPECT_TRUE (logged.contains ("no thread could be started")) << logged;

        auto window = std::make_unique<gui::TestWindow> (*editor);
        ASSERT_TRUE (window->isReady());
        EXPECT_TRUE (gui::capture (*editor).isValid());
        endWindowTest (&window, &editor);
    }
}
} // namespace
