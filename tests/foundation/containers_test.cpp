/*
 * Checks what cVector and cList do with an index outside their range, and that Fill sets every
 * element. A bad index puts an err line in the report log, posts a close to the main window and
 * yields a fallback element, or throws for an empty vector. The fixture has to open the log and
 * set g_hWnd before a test indexes anything.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/containers.h"
#include "foundation/globals.h"
#include "foundation/log.h"
#include "support/test_support.h"

namespace {

struct Chara;

// Report log in a temporary folder and a main window that collects posts.
class BadIndexTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitLog("Report_Game.txt"), 1);
    hwnd_ = platform::CreateWindowObject(
        [](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    g_hWnd = hwnd_;
  }
  void TearDown() override {
    g_hWnd = platform::WindowHandle{};
    platform::DestroyWindowObject(hwnd_);
  }
  // Takes the messages off the queue as it counts, so a call reports only the closes since the
  // last one.
  int ClosesPosted() {
    int n = 0;
    platform::Message m;
    while (platform::PeekMessage(m, true))
      if (m.message == platform::WM_CLOSE && m.wParam == 0 && m.lParam == 0 && m.hwnd == hwnd_) ++n;
    return n;
  }
  ScopedTempDir dir_;
  platform::WindowHandle hwnd_;
};

}  // namespace

TEST_F(BadIndexTest, VectorReportsClosesAndHandsBackElementZero) {
  cVector<int> v{10, 20, 30};
  EXPECT_EQ(v[2], 30);
  EXPECT_EQ(ClosesPosted(), 0);
  EXPECT_EQ(v[3], 10);
  EXPECT_EQ(v[-1], 10);
  EXPECT_EQ(ClosesPosted(), 2);
  // In brackets stand the element count and the element size: three ints of 4 bytes.
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "err V[3] ( 3 , 4 )\nerr V[-1] ( 3 , 4 )\n");
  v[7] = 99;  // the write lands in element 0
  EXPECT_EQ(v[0], 99);
}

TEST_F(BadIndexTest, EmptyVectorReportsThenThrows) {
  cVector<int> v;
  EXPECT_THROW(v[0], std::out_of_range);
  EXPECT_EQ(ClosesPosted(), 1);
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "err V[0] ( 0 , 4 )\n");
  v.Fill(5);  // nothing to fill, nothing reported
  EXPECT_EQ(ClosesPosted(), 0);
}

TEST_F(BadIndexTest, ListFallbackIsOneObjectPerTypeThatKeepsWrites) {
  Chara* a = reinterpret_cast<Chara*>(0x10);
  cList<Chara*> l{a, a};
  EXPECT_EQ(l[1], a);
  EXPECT_EQ(l[5], nullptr);
  std::string want = "err L[5] ( 2 , " + std::to_string(sizeof(Chara*)) + " )\n";
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), want);
  l[9] = a;
  cList<Chara*> other;
  EXPECT_EQ(other[0], a);  // the same fallback object
  // Leaves the shared object null again, as the l[5] check needs if the test is repeated in one
  // process.
  other[0] = nullptr;
  EXPECT_EQ(ClosesPosted(), 4);
}

TEST_F(BadIndexTest, FillSetsEveryElement) {
  cVector<char> flags(4, 1);
  flags.Fill(0);
  EXPECT_EQ(std::string(flags.begin(), flags.end()), std::string(4, '\0'));
  cVector<int> ints(3);
  ints.Fill(-1);
  EXPECT_EQ(ints, (std::vector<int>{-1, -1, -1}));
  EXPECT_EQ(ClosesPosted(), 0);
}
