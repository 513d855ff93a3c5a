// The owning handle of Firebird interfaces: released once on every path, a throw included, and
// not at all once given up. Checked on the engine's own reference-counted objects, whose
// release() answers how many references are left.
#include "platform/db/Fb.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zorv::db;
using Firebird::IMessageMetadata;
using Firebird::IMetadataBuilder;

namespace {

// A message layout of the engine with one extra reference held by the test, so the count can
// be read after the handle is done with it.
IMessageMetadata* watchedMetadata()
{
    fb::Status st;
    fb::Ref<IMetadataBuilder> b(fb::master()->getMetadataBuilder(&st, 1));
    b->setType(&st, 0, SQL_LONG | 1u);
    b->setLength(&st, 0, sizeof(ISC_LONG));
    IMessageMetadata* m = b->getMetadata(&st);
    m->addRef();
    return m;
}

} // namespace

TEST(FirebirdHandle, ReleasesOnEveryPathAndNeverTwice)
{
    // Left by a throw between taking the object and the end of its use.
    IMessageMetadata* m = watchedMetadata();
    EXPECT_THROW(
        {
            fb::Ref<IMessageMetadata> h(m);
            fb::Status st;
            EXPECT_EQ(h->getCount(&st), 1u);
            throw std::runtime_error("falhou no meio");
        },
        std::runtime_error);
    EXPECT_EQ(m->release(), 0) << "the handle did not release its reference";

    // Given up (the object belongs elsewhere, or a call ended it): not released.
    m = watchedMetadata();
    {
        fb::Ref<IMessageMetadata> h(m);
        EXPECT_EQ(h.take(), m);
        EXPECT_FALSE(h);
    }
    EXPECT_EQ(m->release(), 1);
    EXPECT_EQ(m->release(), 0);

    // Moved: released once, by the handle that holds it last; reset lets the old one go.
    m = watchedMetadata();
    IMessageMetadata* other = watchedMetadata();
    {
        fb::Ref<IMessageMetadata> a(m);
        fb::Ref<IMessageMetadata> b(std::move(a));
        EXPECT_FALSE(a);
        fb::Ref<IMessageMetadata> c;
        c = std::move(b);
        EXPECT_EQ(c.get(), m);
        c.reset(other);
        EXPECT_EQ(m->release(), 0);
    }
    EXPECT_EQ(other->release(), 0);
}
