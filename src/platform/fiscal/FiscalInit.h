#pragma once
// One-time set-up of the libraries under the fiscal layer, safe to call from any thread and
// any number of times (the first call does the work):
//  - OpenSSL 3: the "default" and "legacy" providers, so PFX files protected with RC2-40 (many
//    real A1 certificates) load. This is process-wide: libcurl's OpenSSL benefits too, so the
//    web-service layer calls this before curl_global_init.
//  - libxml2 and xmlsec1 (OpenSSL back end), with xmlsec's I/O callbacks removed so a
//    signature can never make it read a file or the network, base64 on a single line, and its
//    errors routed to XmlErrorCapture.
// Every entry point of the fiscal layer calls it; callers normally need not.
namespace zorv::fiscal {

void initFiscalLibraries();

} // namespace zorv::fiscal
