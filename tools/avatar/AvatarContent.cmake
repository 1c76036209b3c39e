# The sample disc's avatar library archive, "Resource/System/Mii/RFLRes01.arc".
set(KART_MII_DIR ${KART_DISC_DIR}/Resource/System/Mii)
add_custom_command(
  OUTPUT ${KART_MII_DIR}/RFLRes01.arc
  COMMAND kartarc avatars ${KART_MII_DIR}/RFLRes01.arc
  DEPENDS kartarc
  COMMENT "Avatar archive")
add_custom_target(sample_disc_avatars ALL DEPENDS ${KART_MII_DIR}/RFLRes01.arc)
add_dependencies(sample_disc sample_disc_avatars)
