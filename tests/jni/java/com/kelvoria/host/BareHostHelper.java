// A host helper class without any host method: every call must fall back.
package com.kelvoria.host;

public final class BareHostHelper {
  public static int unrelated() { return 0; }
}
