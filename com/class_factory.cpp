// SPDX-License-Identifier: Apache-2.0
#include "class_factory.h"

#include "server_module.h"

namespace dedi::com {
namespace {

// A COM interface has no destructor in its virtual table; this one is static.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ServerFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // A static object: its references count only towards keeping the server.
  ULONG STDMETHODCALLTYPE AddRef() override {
    AddServerReference();
    return 2;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    ReleaseServerReference();
    return 1;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    const ServerTypes* types = nullptr;
    const HRESULT loaded = GetServerTypes(&types);
    if (FAILED(loaded)) return loaded;
    return ThisServer().create_object(*types, iid, object);
  }

  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      AddServerReference();
    } else {
      ReleaseServerReference();
    }
    return S_OK;
  }
};
#pragma GCC diagnostic pop

}  // namespace

IClassFactory& ServerClassFactory() {
  static ServerFactory factory;
  return factory;
}

}  // namespace dedi::com
