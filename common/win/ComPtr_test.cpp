#include "ComPtr.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <thread>

namespace {

// Counts references, so every AddRef and Release the owner makes shows.
class TCountedObject : public IUnknown {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  ULONG references = 0;
};

void Hand(TCountedObject& object, IUnknown** slot) {
  object.AddRef();
  *slot = &object;
}

HRESULT CreateShellLink(TComPtr<IShellLinkA>& link) {
  return CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                          reinterpret_cast<void**>(link.Put()));
}

}  // namespace

TEST(ComPtr, ReleasesExactlyOnceWhateverPathTheReferenceTakes) {
  TCountedObject first, second;
  {
    TComPtr<IUnknown> owner;
    Hand(first, owner.Put());
    Hand(second, owner.Put());  // refilling drops the reference held before
    EXPECT_EQ(first.references, 0u);
    EXPECT_EQ(second.references, 1u);

    TComPtr<IUnknown> moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_EQ(second.references, 1u);
    owner = std::move(moved);
    owner = std::move(owner);  // self-move keeps the reference
    EXPECT_TRUE(owner);
    EXPECT_EQ(second.references, 1u);

    TComPtr<IUnknown> queried;
    EXPECT_EQ(owner.QueryInterface(queried), S_OK);
    EXPECT_EQ(second.references, 2u);
    TComPtr<IPersistFile> refused;
    EXPECT_EQ(owner.QueryInterface(refused), E_NOINTERFACE);
    EXPECT_FALSE(refused);
  }
  EXPECT_EQ(second.references, 0u);
}

TEST(ComInitialization, BalancesOnlyTheCallsThatSucceeded) {
  // A fresh thread, so that this test alone decides whether COM is initialised on it.
  std::thread([] {
    {
      TComInitialization outer;
      EXPECT_EQ(outer.Result(), S_OK);
      {
        TComInitialization inner;
        EXPECT_EQ(inner.Result(), S_FALSE);  // counted too, and undone by its own guard
      }
      TComPtr<IShellLinkA> link;
      EXPECT_EQ(CreateShellLink(link), S_OK);
    }
    TComPtr<IShellLinkA> link;
    EXPECT_EQ(CreateShellLink(link), CO_E_NOTINITIALIZED);
  }).join();
}
