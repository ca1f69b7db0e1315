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
    identity.applicationName = edition == varnix::Edition::standalone ? "VarnixVST" : "Varnix";
    identity.applicationVersion = productVersionText;
    identity.buildText = "001";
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
    return identityStore();
}

varnix::Edition getEdition()
{
    return getApplicationIdentity().edition;
}
