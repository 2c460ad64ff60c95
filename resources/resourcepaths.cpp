#include "resources/resourcepaths.h"

#include <QtCore/QDir>

static void initialiseEmbeddedResources()
{
    Q_INIT_RESOURCE(orv_resources);
}

namespace orv::resources {

void initialise()
{
    // Q_INIT_RESOURCE must be used outside any namespace.
    initialiseEmbeddedResources();
}

} // namespace orv::resources
