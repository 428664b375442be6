// Who made the program and where its source lives. The repository address is
// the host's (its application information), never a constant of the page;
// the team's page and the hosting service's host are derived from it.
export interface PersonRecord {
  login: string;
  name: string;
  url: string;
  avatar: string;
}

export interface AboutConfig {
  mainDeveloper: PersonRecord;
  contributors: readonly PersonRecord[];
  repoUrl: string;
  serviceHost: string;
}

// The address's host when it is an absolute https address, else empty.
export function serviceHostOf(repoUrl: string): string {
  try {
    const url = new URL(repoUrl);
    return url.protocol === "https:" ? url.hostname : "";
  } catch {
    return "";
  }
}

// A profile address is shown only when it is https on the hosting service.
export function safeProfileUrl(url: unknown, serviceHost: string): string | null {
  if (typeof url !== "string" || serviceHost === "") return null;
  try {
    const parsed = new URL(url);
    if (parsed.protocol !== "https:" || parsed.hostname !== serviceHost) return null;
    return parsed.href;
  } catch {
    return null;
  }
}

export function aboutConfig(repoUrl: string): AboutConfig {
  const serviceHost = serviceHostOf(repoUrl);
  let owner = "";
  let teamUrl = "";
  if (serviceHost !== "") {
    const url = new URL(repoUrl);
    owner = url.pathname.split("/").filter((part) => part !== "")[0] ?? "";
    if (owner !== "") teamUrl = `${url.origin}/${owner}`;
  }
  return {
    // The team, not a person, and no picture: the tile with the initial is drawn.
    mainDeveloper: { login: owner || "velmora", name: "", url: teamUrl, avatar: "" },
    contributors: [],
    repoUrl: serviceHost !== "" ? repoUrl : "",
    serviceHost,
  };
}
