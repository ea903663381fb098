# The public key that verifies signed update documents, compiled into the shared
# code as a generated header. The private half never enters the repository.

set(VAMOR_UPDATE_PUBLIC_KEY "${CMAKE_SOURCE_DIR}/resources/update-public-key.pem" CACHE FILEPATH
    "PEM public key (RSA, 2048 bits or more, exponent 65537) that update documents must be signed for")

if(NOT EXISTS "${VAMOR_UPDATE_PUBLIC_KEY}")
    message(FATAL_ERROR "VAMOR_UPDATE_PUBLIC_KEY: ${VAMOR_UPDATE_PUBLIC_KEY} does not exist")
endif()

file(READ "${VAMOR_UPDATE_PUBLIC_KEY}" vamor_update_key_pem)
if(NOT vamor_update_key_pem MATCHES "-----BEGIN PUBLIC KEY-----")
    message(FATAL_ERROR "VAMOR_UPDATE_PUBLIC_KEY: ${VAMOR_UPDATE_PUBLIC_KEY} holds no \"BEGIN PUBLIC KEY\" block")
endif()
if(vamor_update_key_pem MATCHES "PRIVATE KEY")
    message(FATAL_ERROR "VAMOR_UPDATE_PUBLIC_KEY: ${VAMOR_UPDATE_PUBLIC_KEY} holds a private key")
endif()

set(vamor_update_key_dir "${CMAKE_BINARY_DIR}/generated/updatekey")
file(CONFIGURE OUTPUT "${vamor_update_key_dir}/UpdatePublicKey.h" CONTENT
"#pragma once

namespace kest::online
{
inline constexpr const char* builtInUpdateKeyPem = R\"pem(@vamor_update_key_pem@)pem\";
} // namespace kest::online
" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VAMOR_UPDATE_PUBLIC_KEY}")
target_include_directories(VAMOR PRIVATE "${vamor_update_key_dir}")
