// SPDX-License-Identifier: Apache-2.0
#include "automation_object.h"

namespace dedi::com {

HRESULT Implements(IUnknown* self, REFIID iid) {
  IUnknown* asked = nullptr;
  const HRESULT hr = self->QueryInterface(iid, reinterpret_cast<void**>(&asked));
  // The reference a successful QueryInterface adds is dropped at once, leaving the count
  // unchanged.
  if (SUCCEEDED(hr)) asked->Release();
  return hr;
}

}  // namespace dedi::com
