// Category, person and tags for a receipt item line. The user's own earlier receipt
// items come first (the same product by barcode, the same shop item by item code or
// by description); only when nothing was learned does the keyword guesser look at
// the description.

import type { Category, Ledger, Transaction } from "../core/records";
import { MAX_LINE_DESCRIPTION } from "./draft";
import { foldText } from "./foldText";
import { checkProductCode, productCode14 } from "./productCode";

export interface Suggestion {
  category: string;
  person: string;
  tags: string[];
  /** Set when the suggestion came from an earlier saved receipt item. */
  learned?: true;
  /** With a learned match by barcode or item code: the earlier item's description. */
  description?: string;
  /** With a learned match by barcode or item code: the code to keep on the line. */
  barcode?: string;
}

export type SuggestLine = (description: string, merchant: string, itemCode?: string, barcode?: string) => Suggestion;

/** The separator between merchant and item in a saved item entry's description. */
export const ITEM_SEPARATOR = " \u00b7 ";

/** A saved item entry's description without its "<merchant> · " prefix. */
function storedDescription(entry: Transaction): string {
  const prefix = (entry.merchant ?? "") + ITEM_SEPARATOR;
  const text = entry.description.startsWith(prefix) ? entry.description.slice(prefix.length) : entry.description;
  return text.trim().slice(0, MAX_LINE_DESCRIPTION);
}

/**
 * Builds the learned index from the ledger's saved receipt items in one pass and
 * returns the line suggester over it. Later entries win over earlier ones.
 */
export function learnReceiptItems(ledger: Ledger): SuggestLine {
  const expenseNames = new Map<string, string>();
  for (const c of ledger.categories) if (c.type === "expense") expenseNames.set(c.id, c.name);
  const byBarcode = new Map<string, Transaction>();
  const byItemCode = new Map<string, Transaction>();
  const byDescription = new Map<string, Transaction>();
  for (const entry of ledger.transactions) {
    if (entry.receiptId === undefined || !entry.merchant || entry.type !== "expense" || entry.refund === true) continue;
    if (!expenseNames.has(entry.category)) continue;
    const merchant = foldText(entry.merchant);
    if (merchant !== "") {
      const description = foldText(storedDescription(entry));
      if (description !== "") byDescription.set(merchant + "/" + description, entry);
      if (entry.itemCode) byItemCode.set(merchant + "/" + entry.itemCode, entry);
    }
    const barcode = checkProductCode(entry.barcode ?? "");
    if (barcode !== "") byBarcode.set(productCode14(barcode), entry);
  }

  return (description, merchant, itemCode = "", barcode = "") => {
    const merchantKey = foldText(merchant) + "/";
    const code = checkProductCode(barcode);
    let strong = code !== "" ? byBarcode.get(productCode14(code)) : undefined;
    if (strong === undefined && itemCode) strong = byItemCode.get(merchantKey + itemCode);
    const candidate = strong ?? byDescription.get(merchantKey + foldText(description));
    if (candidate !== undefined) {
      const sameBarcode = code === "" || !candidate.barcode || productCode14(candidate.barcode) === productCode14(code);
      const sameItem = !itemCode || !candidate.itemCode || candidate.itemCode === itemCode || strong !== undefined;
      if (sameBarcode && sameItem) {
        const suggestion: Suggestion = {
          category: expenseNames.get(candidate.category)!,
          person: candidate.person ?? "",
          tags: candidate.tags ? [...candidate.tags] : [],
          learned: true,
        };
        if (strong !== undefined) {
          suggestion.description = storedDescription(candidate) || description;
          // A line only ever holds a checked code: an earlier entry's may not pass.
          const kept = code || checkProductCode(candidate.barcode ?? "");
          if (kept) suggestion.barcode = kept;
        }
        return suggestion;
      }
    }
    return guessCategory(description, ledger);
  };
}

/** Whole words of a list; "(s)" marks a word that also matches with a final "s". */
function words(list: string): RegExp {
  const alternatives = list.split(",").map((w) => w.trim().replace(/\(s\)/g, "s?"));
  return new RegExp("\\b(?:" + alternatives.join("|") + ")\\b");
}

const CLOTHING = words(
  "jean(s), pant(s), shirt(s), short(s), sock(s), tshirt(s), t shirt(s), tee(s), shoe(s), sneaker(s), dress, " +
    "pajama(s), apparel, jacket, sweatshirt, leggings, underwear, hoodie, clothing, coat(s), jogger(s), boot(s), " +
    "\\w*jckt, slipper(s), sweater(s), sweat(s), vest(s), outerwear, activewear",
);
const HOUSEHOLD = words(
  "detergent, towel(s), soap, paper, tissue, toilet, cleaner, laundry, trash bag(s), batteries, napkin(s), wipes, " +
    "pillow(s), pillw, linen, bedding, blanket(s), sheet(s), heated pad(s), heatedpad(s), bowl(s), storage, plate(s), " +
    "skillet(s), mug(s), cookware, pan(s), kitchen, cushion, comforter",
);
const GROCERIES = words(
  "milk, egg(s), bread, rice, bean(s), berries, apple(s), banana(s), blueberries, strawberries, avocado(s), " +
    "orange(s), almond(s), yogurt, cheese, spinach, kale, tomatoes, water, chicken, beef, salmon, steak, fish, pork, " +
    "meat, produce, food, butter, cereal, pasta, oats, cottage, grapes, bagel(s), tortilla(s), coffee, oil, juice, " +
    "vegetable(s), veggies, salad, carrot(s), potatoes, chocolate, chips, cracker(s), broccoli, flour, organic fruit, " +
    "pumpkin, pastry, pizza, bacon, sausage(s), buttermilk, turkey, muffin(s), mushroom(s), cream, onion(s), salsa, " +
    "noodles, yoghurt, bakery, poultry, pesto, lettuce, pear(s), honey, fruit, cherries, frozen, sugar, chkn, avoc, " +
    "strawb, cucumber(s), pepper(s), shrimp, cookie(s), apricot(s), nuts, tofu, ketchup, soup, bun(s), pecan(s), burger(s)",
);
const HEALTH = words(
  "rx, pharmacy, tylenol, ibuprofen, vitamin(s), medicine, dental, supplement(s), multivit, probiotic(s), " +
    "pain relief, bandage(s), magnesium, allergy, antacid, toothpaste, toothbrush, electrolyte, vit c, vit d, gummies",
);
const FUEL = words("gasoline, unleaded, diesel, fuel");
const BOYS = words("boy, boys, youth boys");
const KIDS = words("kid, kids, children, toddler, youth, girl, girls");

interface GuessRule {
  words: RegExp;
  /** Tested against lower-cased category names. */
  pattern: RegExp;
  fallback: string;
  tag: string;
}

// In order: the first rule whose words occur decides.
const RULES: readonly GuessRule[] = [
  { words: HOUSEHOLD, pattern: /household|home goods/, fallback: "Household", tag: "household" },
  { words: GROCERIES, pattern: /grocer/, fallback: "Groceries", tag: "groceries" },
  { words: HEALTH, pattern: /health|medical/, fallback: "Healthcare", tag: "health" },
  { words: FUEL, pattern: /transport|fuel|gas/, fallback: "Transportation", tag: "fuel" },
];

const CLOTHING_FOR = {
  boys: { pattern: /boys?.*(cloth|apparel)/, fallback: "Boys\u2019 clothing", person: "Boys" },
  kids: { pattern: /kids?.*(cloth|apparel)/, fallback: "Kids\u2019 clothing", person: "Kids" },
  all: { pattern: /cloth|apparel/, fallback: "Clothing", person: "" },
};

// The category each rule picks depends only on the category list, so it is found
// once per list rather than once per receipt line.
const picked = new WeakMap<readonly Category[], Map<RegExp, string>>();

/** The first expense category whose lower-cased name matches, else the default name. */
function categoryName(ledger: Ledger, pattern: RegExp, fallback: string): string {
  let names = picked.get(ledger.categories);
  if (names === undefined) picked.set(ledger.categories, (names = new Map()));
  let name = names.get(pattern);
  if (name === undefined) {
    const found = ledger.categories.find((c) => c.type === "expense" && pattern.test(c.name.toLowerCase()));
    name = found ? found.name : fallback;
    names.set(pattern, name);
  }
  return name;
}

/** The keyword guess for an item description; never a learned suggestion. */
export function guessCategory(description: string, ledger: Ledger): Suggestion {
  const text = foldText(description);
  if (CLOTHING.test(text)) {
    const boys = BOYS.test(text);
    const rule = boys ? CLOTHING_FOR.boys : KIDS.test(text) ? CLOTHING_FOR.kids : CLOTHING_FOR.all;
    return { category: categoryName(ledger, rule.pattern, rule.fallback), person: rule.person, tags: ["clothing"] };
  }
  for (const rule of RULES) {
    if (rule.words.test(text)) {
      return { category: categoryName(ledger, rule.pattern, rule.fallback), person: "", tags: [rule.tag] };
    }
  }
  return { category: "", person: "", tags: [] };
}
