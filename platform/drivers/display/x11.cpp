#include "platform/drivers/display/display_driver.h"
namespace vistrel::drivers {
user::Display* OpenX11Display() {
    return nullptr;
}
}  // namespace vistrel::drivers
