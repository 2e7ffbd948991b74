// Start-up when no thread can be started (the process limit reached, no memory for a stack): the
// workers that read the Jet file and derive the page key ahead are only a head start, so the
// windows come up the plain way with the same list and entry. This test program alone replaces
// pthread_create with one that can be made to refuse, as the system does, with EAGAIN.
#include "kangxi.h"
#include "support/windows.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <future>
#include <gtest/gtest.h>
#include <pthread.h>
#include <system_error>

namespace {
std::atomic<bool> refuseThreads{false};
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (refuseThreads) return EAGAIN;
    return next(thread, attr, start, arg);
}

namespace {

struct Shown {
    QStringList errors;
    int rows;
    QString entryTitle, kangxiPage, memo;
};

// Starts the program's windows as its entry does (the Jet file read ahead first) and notes what they show.
Shown start(bool withThreads) {
    support::Files setup;
    setup.openAhead = true;
    refuseThreads = !withThreads;
    struct Allow {
        ~Allow() { refuseThreads = false; }
    } allow;
    support::StartedApp s(setup);
    TForm2* w = s.main();
    return {s.dialogs().errors(), w->DBGrid1->model()->rowCount(), w->GroupBox1->title(), w->kx->text(),
            w->Memo1->toPlainText()};
}

TEST(WithoutThreads, StartUpGoesThePlainWayToTheSameListAndEntry) {
    refuseThreads = true;
    EXPECT_THROW(std::async(std::launch::async, [] {}), std::system_error);  // the refusal is in place
    refuseThreads = false;

    const Shown plain = start(false);
    const Shown usual = start(true);
    EXPECT_TRUE(plain.errors.isEmpty()) << plain.errors.join(u'\n').toStdString();
    EXPECT_EQ(plain.rows, int(fixtures::smallJet().kangxi.size()));
    EXPECT_EQ(plain.entryTitle, " 汉字：一 ");
    EXPECT_EQ(plain.kangxiPage, "《康熙字典》P 75");  // the page file read with the key derived without a worker
    EXPECT_EQ(plain.errors, usual.errors);
    EXPECT_EQ(plain.rows, usual.rows);
    EXPECT_EQ(plain.entryTitle, usual.entryTitle);
    EXPECT_EQ(plain.kangxiPage, usual.kangxiPage);
    EXPECT_EQ(plain.memo, usual.memo);
}

} // namespace
