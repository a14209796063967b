import { describe, expect, it, vi } from "vitest";
import { recheckOneAmount } from "./recheck";

const receipt = (...lines: string[]) => ["Corner Market", "2025-01-15", ...lines].join("\n");
// Items read as 6.99 + 19.99 + 2.99 = 29.97, against a total of 29.57 with 1.60 tax and 2.00 off:
// one price misread.
const misread = receipt("Milk 6.99", "Jeans 19.99", "Bananas 3.39", "Coupon -2.00", "Tax 1.60", "Total 29.57");
const fixed = receipt("Milk 6.99", "Jeans 19.99", "Bananas 2.99", "Coupon -2.00", "Tax 1.60", "Total 29.57");

describe("recheckOneAmount", () => {
  it("keeps a first reading that adds up without reading again", async () => {
    const readAgain = vi.fn(async () => misread);
    await expect(recheckOneAmount(fixed, readAgain)).resolves.toBe(fixed);
    expect(readAgain).not.toHaveBeenCalled();
  });

  it.each([
    ["no total", receipt("Milk 6.99")],
    ["no lines", receipt("Total 1.00")],
  ])("does not read again with %s", async (_, first) => {
    const readAgain = vi.fn(async () => fixed);
    await expect(recheckOneAmount(first, readAgain)).resolves.toBe(first);
    expect(readAgain).not.toHaveBeenCalled();
  });

  it("takes a second reading that fixes exactly one price", async () => {
    await expect(recheckOneAmount(misread, async () => fixed)).resolves.toBe(fixed);
    // Descriptions compare without case.
    const upper = fixed.replace("Bananas", "BANANAS");
    await expect(recheckOneAmount(misread, async () => upper)).resolves.toBe(upper);
  });

  it.each([
    // Adds up too, but with two prices changed.
    ["two prices changed", fixed.replace("Milk 6.99", "Milk 6.89").replace("Bananas 2.99", "Bananas 3.09")],
    ["a description changed", fixed.replace("Bananas", "Bandanas")],
    ["the total changed", fixed.replace("Total 29.57", "Total 29.97").replace("Tax 1.60", "Tax 2.00")],
    ["a line more", fixed.replace("Milk 6.99", "Milk 6.59\nGum 0.40")],
    ["the merchant changed", fixed.replace("Corner Market", "Corner Mart")],
    ["the second reading still off", misread.replace("Bananas 3.39", "Bananas 3.29")],
  ])("keeps the first reading when %s", async (_, second) => {
    await expect(recheckOneAmount(misread, async () => second)).resolves.toBe(misread);
  });

  it("keeps the first reading when reading again fails", async () => {
    await expect(recheckOneAmount(misread, async () => Promise.reject(new Error("worker gone")))).resolves.toBe(misread);
    await expect(recheckOneAmount(misread, async () => "x".repeat(60_001))).resolves.toBe(misread);
  });
});
