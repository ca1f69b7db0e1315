/*
 * Builds the set of identity texts that belongs to an edition and keeps one process-wide copy
 * behind a mutex; setting and reading both copy the whole struct under the lock, so a reader gets
 * one complete identity and not a mix of two.
 */
#include "storage/AppIdentity.h"

#include <mutex>

namespace
{
std::mutex identityLock;

AppIdentity& identityStore() // guarded by identityLock
{
    static AppIdentity identity;
    return identity;
}

} // namespace

AppIdentity AppIdentity::forEdition (varnix::Edition edition)
{
    AppIdentity identity;
    identity.edition = edition;
    identity.companyName = "Morvelquintas";
    identity.applicationVersion = productVersionText;
    identity.buildText = "001";

    // Every text that differs between the editions, in one place.
    if (edition == varnix::Edition::standalone)
    {
        identity.applicationName = "VarnixVST";
        identity.updateAddress = "https://update.morvelquintas.com/products/varnixvst/current/version.info";
        identity.downloadPageAddress = "https://www.morvelquintas.com/varnixvst/download";
    }
    else
    {
        // No addresses are set here: the member initialisers already hold the ones for this
        // branch.
        identity.applicationName = "Varnix";
    }

    return identity;
}

void setApplicationIdentity (const AppIdentity& identity)
{
    const std::lock_guard<std::mutex> lock (identityLock);
    identityStore() = identity;
}

AppIdentity getApplicationIdentity()
{
    const std::lock_guard<std::mutex> lock (identityLock);
    // The copy is made before the lock is released.
    return identityStore();
}

varnix::Edition getEdition()
{
    return getApplicationIdentity().edition;
}
