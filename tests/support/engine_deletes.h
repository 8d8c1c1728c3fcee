#pragma once

namespace testsupport {

// Under AddressSanitizer: lets the sized deletes that Qt WebEngine's own library calls through unchecked
// (see engine_deletes.cpp). Call once in main, after the libraries are loaded. Does nothing in other builds.
void excuseEngineSizedDeletes();

} // namespace testsupport
