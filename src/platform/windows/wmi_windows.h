// Conversion of a WMI property value (a VARIANT) into `ValorWMI`, apart from
// the query so that it can be checked with values real WMI rarely gives.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <wbemcli.h>

#include "platform/wmi.h"

namespace win {

// Null and empty give no value; booleans, integers, reals and texts their
// kind; one-dimensional arrays of integers or texts a list. `tipo` is the
// property's CIM type: WMI carries unsigned 8/16/32-bit values in signed
// variants, so it says how to read them back (0 when unknown). A type that
// has no place in `ValorWMI` (an embedded object, an array of reals) gives
// no value, as a property missing from the row would.
ValorWMI valorDeVariant(const VARIANT& v, CIMTYPE tipo = 0);

// "0x80041010 (Invalid class)": the code and, when there is one, the
// system's short description of it.
std::string textoDoHRESULT(HRESULT hr);

}  // namespace win
